/*
 * Reads and writes the fixed table of settings through the platform's backend. Each row names a
 * section, a value and a member pointer whose type (32-bit integer, flag or string) decides how
 * its text is parsed or produced. ReadSavedSettings starts from values the caller has set and
 * replaces only those stored readably; WriteSavedSettings writes row by row and then calls Finish.
 * A failure of the medium is thrown as ESettingsError naming the value or section.
 */
#include "settings/settings_store.h"

#include <utility>

#include "platform/local_text.h"
#include "settings/settings_backend.h"

namespace kestrum {
namespace {

using S = TSavedSettings;

// Lets std::visit take one lambda per member-pointer type of a row's field.
template <typename... F>
struct TOverloaded : F... {
  using F::operator()...;
};
template <typename... F>
TOverloaded(F...) -> TOverloaded<F...>;

std::string Message(const char* before, const char* name, const char* after) {
  return platform::MessageText(before) + name + platform::MessageText(after);
}

// String rows are the two paths, which the backend may keep as exact bytes.
bool IsPath(const TSettingRow& row) { return std::holds_alternative<std::string S::*>(row.Field); }

// The stored text of `row` up to its first zero byte, or nothing when the
// value is missing.
std::optional<std::string> ReadText(TSettingsBackend& store, const TSettingRow& row) {
  TStoredValue value = store.Read(row.Section, row.Name, IsPath(row));
  switch (value.Kind) {
    case TReadKind::Missing:
      return std::nullopt;
    case TReadKind::OtherKind:
      throw ESettingsError(Message("'", row.Name, "' のデータ型が不正です"));
    case TReadKind::Failed:
      throw ESettingsError(Message("'", row.Name, "' の取得に失敗しました"));
    case TReadKind::Text:
      break;
  }
  // A zero byte ends the text, so "ab\0cd" reads as "ab".
  const std::size_t end = value.Text.find('\0');
  if (end != std::string::npos) value.Text.resize(end);
  return std::move(value.Text);
}

// The text stored for `row`.
std::string StoredText(const TSavedSettings& values, const TSettingRow& row) {
  // Integers as decimal, flags as 1 or 0, strings verbatim; a DisplayTop of -5 is stored as "-5".
  return std::visit(TOverloaded{
                        [&](std::int32_t S::*field) { return std::to_string(values.*field); },
                        [&](bool S::*field) { return std::string(values.*field ? "1" : "0"); },
                        [&](std::string S::*field) { return values.*field; },
                    },
                    row.Field);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The rows' order is the order in which they are read, written and passed to the loaded callback.
const std::array<TSettingRow, 15> kSettingRows = {{
    {"Display", "Top", &S::DisplayTop},
    {"Display", "Left", &S::DisplayLeft},
    {"Search", "Hide", &S::SearchHide},
    {"Search", "System", &S::SearchSystem},
    {"Search", "Dir", &S::SearchDir},
    {"Search", "Readonly", &S::SearchReadonly},
    {"Output", "Time", &S::OutputTime},
    {"Output", "Size", &S::OutputSize},
    {"Output", "Attr", &S::OutputAttr},
    {"Output", "Dir", &S::OutputDir},
    {"Output", "Abs", &S::OutputAbs},
    {"Output", "All", &S::OutputAll},
    {"Option", "Subfolder", &S::OptionSubfolder},
    {"Input", "File", &S::InputFile},
    {"Output", "File", &S::OutputFile},
}};

TSavedSettings DefaultSettings() {
  TSavedSettings values;
  values.InputFile = DefaultFolder();
  values.OutputFile = values.InputFile + "list.csv";
  return values;
}

// Leading spaces, an optional sign, then decimal digits, or hex digits after $, x, X, 0x or 0X;
// any other character, trailing spaces included, rejects the whole text.
std::optional<std::int32_t> IntegerOfText(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  const std::string_view rest = text.substr(i);
  std::size_t prefix = 0;
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    prefix = 1;
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    prefix = 2;
  }
  const std::string_view digits = rest.substr(prefix);
  if (digits.empty()) return std::nullopt;
  const std::uint64_t base = prefix > 0 ? 16 : 10;
  // Past this the number fits no 32-bit result, whatever its sign.
  const std::uint64_t limit = prefix > 0 ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
  std::uint64_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0 || static_cast<std::uint64_t>(digit) >= base) return std::nullopt;
    value = value * base + static_cast<std::uint64_t>(digit);
    if (value > limit) return std::nullopt;
  }
  // Hex up to 0xFFFFFFFF wraps into the sign: "$FFFFFFFF" gives -1.
  if (prefix > 0) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

void ReadSavedSettings(TSavedSettings& values, const std::function<void(const TSettingRow&)>& loaded) {
  TSettingsBackend store;
  for (const TSettingRow& row : kSettingRows) {
    // A value not stored leaves the field as it was, as does one that does not parse as a number.
    if (const std::optional<std::string> text = ReadText(store, row)) {
      // Flags are read as numbers: any nonzero value is true, so "2" or "-1" ticks the box.
      std::visit(TOverloaded{
                     [&](std::int32_t S::*field) { values.*field = IntegerOfText(*text).value_or(values.*field); },
                     [&](bool S::*field) { values.*field = IntegerOfText(*text).value_or(values.*field ? 1 : 0) != 0; },
                     [&](std::string S::*field) { values.*field = *text; },
                 },
                 row.Field);
    }
    // Called for every row, stored or not, after it is applied.
    if (loaded) loaded(row);
  }
}

void WriteSavedSettings(const TSavedSettings& values, bool with_position) {
  TSettingsBackend store;
  // Without the position the two integer rows, Display Top and Left, are skipped.
  for (const TSettingRow& row : kSettingRows) {
    // The position's rows are its two numbers.
    if (!with_position && std::holds_alternative<std::int32_t TSavedSettings::*>(row.Field)) continue;
    // The first failure throws; rows before it have already gone to the store.
    switch (store.Write(row.Section, row.Name, StoredText(values, row))) {
      case TWriteResult::Written:
        break;
      case TWriteResult::SectionFailed:
        throw ESettingsError(Message("キー ", row.Section, " の作成に失敗しました"));
      case TWriteResult::ValueFailed:
        throw ESettingsError(Message("'", row.Name, "' の設定に失敗しました"));
    }
  }
  // A failed save is reported as the first row's section, Display, not created.
  if (!store.Finish()) throw ESettingsError(Message("キー ", kSettingRows.front().Section, " の作成に失敗しました"));
}

}  // namespace kestrum
