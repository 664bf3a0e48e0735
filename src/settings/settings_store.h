// The stored settings: the main window's choices, its two paths and its
// position, kept under the main key Software\Halvorwick\Kestrum (on Linux the
// file Halvorwick/Kestrum.conf in the user's configuration folder, on Windows
// that key of HKEY_CURRENT_USER). The medium is settings_backend.h's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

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
  // Bytes in the locale's character set (the ANSI code page on Windows).
  std::string InputFile;   // the directory to list
  std::string OutputFile;  // the CSV file
};

// The defaults, with the paths of DefaultFolder(): that folder, and its
// "list.csv" (on Linux the home directory followed by "/", on Windows "C:\").
TSavedSettings DefaultSettings();

// One stored value: its section, its name and the field it fills.
struct TSettingRow {
  const char* Section;
  const char* Name;
  std::variant<std::int32_t TSavedSettings::*, bool TSavedSettings::*, std::string TSavedSettings::*> Field;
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
// value is the empty text, and a text ends at its first zero byte. A number
// that does not convert keeps the default; a flag is true when its number is
// not 0. `loaded` runs right after each field is set.
// Throws ESettingsError "'<name>' のデータ型が不正です" for a value that is not
// text, and "'<name>' の取得に失敗しました" for one that cannot be fetched
// (on Linux the first value, when the file exists but cannot be read); the
// fields from the failing one on are left as they were. Messages are in the
// locale's character set.
void ReadSavedSettings(TSavedSettings& values, const std::function<void(const TSettingRow&)>& loaded = {});

// Writes all fifteen values in table order as text (numbers in signed
// decimal, flags "1" or "0", paths unchanged), or all but the position's two
// (Top and Left, left as they are stored) without `with_position`, then has
// the medium keep them
// (on Linux the file is replaced as a whole or not at all). Throws
// ESettingsError "キー <section> の作成に失敗しました" for a section that cannot
// be created ("キー Display ..." when nothing can be kept) and
// "'<name>' の設定に失敗しました" for a value that cannot be set; the values
// before it stay written.
void WriteSavedSettings(const TSavedSettings& values, bool with_position = true);

}  // namespace kestrum
