// The stored settings: the main window's choices, its two paths and its
// position, kept in the toolkit's settings store of organisation "Halvorwick"
// and application "Kestrum" (on Linux Halvorwick/Kestrum.conf in the user's
// configuration folder, on Windows the user's registry key of that name).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include <QString>

namespace kestrum {

// The fifteen stored values. The defaults are the main window's initial
// states, but for the position: a window never stored opens at 192, 107.
struct TSavedSettings {
  std::int32_t DisplayTop = 107;
  std::int32_t DisplayLeft = 192;
  bool SearchHide = true;
  bool SearchSystem = true;
  bool SearchDir = false;
  bool SearchReadonly = true;
  bool OutputTime = true;
  bool OutputSize = true;
  bool OutputAttr = false;
  bool OutputDir = false;  // the hidden hierarchy box
  bool OutputAbs = false;
  bool OutputAll = false;
  bool OptionSubfolder = false;
  QString InputFile;   // the directory to list
  QString OutputFile;  // the CSV file
};

// The defaults, with the paths of the user's home directory: the home
// directory followed by "/", and that directory's "list.csv".
TSavedSettings DefaultSettings();

// One stored value: its section, its name and the field it fills.
struct TSettingRow {
  const char* Section;
  const char* Name;
  std::variant<std::int32_t TSavedSettings::*, bool TSavedSettings::*, QString TSavedSettings::*> Field;
};

// The fifteen values in the order in which they are read and written.
extern const std::array<TSettingRow, 15> kSettingRows;

// A failure of the store, with the message the user is shown.
class ESettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The number that a stored text stands for: spaces (only spaces) at the
// start, an optional "-" or "+", then decimal digits within the signed 32-bit
// range, or "$", "x", "X", "0x" or "0X" and hexadecimal digits that fit in 32
// bits, taken as a 32-bit pattern (a sign before them is ignored); the digits
// run to the end. Anything else, the empty text included, gives nothing.
std::optional<std::int32_t> IntegerOfText(std::string_view text);

// Reads the values in table order into `values`, each field's current value
// being its default when the value (or its section) is missing; an empty
// value is the empty text. A number that does not convert keeps the default;
// a flag is true when its number is not 0; a path stored as a byte array is
// those bytes (PathText). `loaded` runs right after each field is set.
// Throws ESettingsError "'<name>' のデータ型が不正です" for a value that is not
// plain text (nor a path's bytes), and "'<name>' の取得に失敗しました" naming
// the first value when the store exists but cannot be read; the fields from
// the failing one on are left as they were. Messages are in the locale's
// character set.
void ReadSavedSettings(TSavedSettings& values, const std::function<void(const TSettingRow&)>& loaded = {});

// Writes all fifteen values as text (numbers in signed decimal, flags "1" or
// "0", paths unchanged, but a path that holds bytes that are no character of
// the locale's set as a byte array of its exact bytes, since the store's
// text would lose them) and makes the store write its file, which is
// replaced as a whole or not at all. Throws ESettingsError
// "キー Display の作成に失敗しました" when it cannot be written.
void WriteSavedSettings(const TSavedSettings& values);

}  // namespace kestrum
