#include "settings/settings_store.h"

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QVariant>

#include "platform/local_text.h"
#include "settings/path_text.h"

namespace kestrum {
namespace {

using S = TSavedSettings;

template <typename... F>
struct TOverloaded : F... {
  using F::operator()...;
};
template <typename... F>
TOverloaded(F...) -> TOverloaded<F...>;

// The user's store alone: the toolkit's fallbacks (the organisation's file,
// the system-wide folder) would let files we never wrote supply values.
class TStore : public QSettings {
 public:
  TStore() : QSettings(NativeFormat, UserScope, QStringLiteral("Halvorwick"), QStringLiteral("Kestrum")) {
    setFallbacksEnabled(false);
    // A save replaces the file through a temporary one or fails; it never
    // writes in place, so no half-written file is ever left.
    setAtomicSyncRequired(true);
  }
};

QString Key(const TSettingRow& row) {
  return QLatin1String(row.Section) + QLatin1Char('/') + QLatin1String(row.Name);
}

std::string Message(const char* before, const char* name, const char* after) {
  return platform::MessageText(before) + name + platform::MessageText(after);
}

bool IsPath(const TSettingRow& row) { return std::holds_alternative<QString S::*>(row.Field); }

// The stored text of `row`, or nothing when the value is missing. A path may
// also be stored as the toolkit's byte array: its exact bytes, for a path that
// holds bytes that are no character of the locale's set.
std::optional<QString> ReadText(QSettings& store, const TSettingRow& row) {
  if (store.status() == QSettings::AccessError) throw ESettingsError(Message("'", row.Name, "' の取得に失敗しました"));
  const QString key = Key(row);
  if (!store.contains(key)) return std::nullopt;
  const QVariant value = store.value(key);
  // A value without data ("@Invalid()") is the empty text, as an empty value is.
  if (!value.isValid()) return QString();
  if (IsPath(row) && value.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = value.toByteArray();
    const qsizetype end = bytes.indexOf('\0');
    return PathText(std::string_view(bytes.constData(), static_cast<std::size_t>(end >= 0 ? end : bytes.size())));
  }
  // Lists (an unquoted comma), byte arrays and typed values are not text.
  if (value.typeId() != QMetaType::QString) throw ESettingsError(Message("'", row.Name, "' のデータ型が不正です"));
  QString text = value.toString();
  const qsizetype end = text.indexOf(QChar(u'\0'));
  if (end >= 0) text.truncate(end);
  return text;
}

std::optional<std::int32_t> IntegerOf(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return IntegerOfText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// What is stored for `row`: text, or a path's bytes where text would lose them.
QVariant StoredValue(const TSavedSettings& values, const TSettingRow& row) {
  return std::visit(TOverloaded{
                        [&](std::int32_t S::*field) { return QVariant(QString::number(values.*field)); },
                        [&](bool S::*field) { return QVariant(values.*field ? QStringLiteral("1") : QStringLiteral("0")); },
                        [&](QString S::*field) {
                          const QString& path = values.*field;
                          if (!HasForeignBytes(path)) return QVariant(path);
                          const std::string bytes = PathBytes(path);
                          return QVariant(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
                        },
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
  const QString home = QDir::homePath();
  values.InputFile = home + QLatin1Char('/');
  values.OutputFile = home + QStringLiteral("/list.csv");
  return values;
}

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
  if (prefix > 0) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

void ReadSavedSettings(TSavedSettings& values, const std::function<void(const TSettingRow&)>& loaded) {
  TStore store;
  for (const TSettingRow& row : kSettingRows) {
    if (const std::optional<QString> text = ReadText(store, row)) {
      std::visit(TOverloaded{
                     [&](std::int32_t S::*field) { values.*field = IntegerOf(*text).value_or(values.*field); },
                     [&](bool S::*field) { values.*field = IntegerOf(*text).value_or(values.*field ? 1 : 0) != 0; },
                     [&](QString S::*field) { values.*field = *text; },
                 },
                 row.Field);
    }
    if (loaded) loaded(row);
  }
}

void WriteSavedSettings(const TSavedSettings& values) {
  TStore store;
  for (const TSettingRow& row : kSettingRows) store.setValue(Key(row), StoredValue(values, row));
  store.sync();
  if (store.status() == QSettings::AccessError) {
    throw ESettingsError(Message("キー ", kSettingRows.front().Section, " の作成に失敗しました"));
  }
}

}  // namespace kestrum
