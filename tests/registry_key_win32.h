// The program's settings store in a registry key of the test's own below
// HKEY_CURRENT_USER, never the user's settings, and values in it written and
// read as another program would. Header-only: the support library does not
// link the settings store.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings_backend.h"

namespace kestrum::test {

// A stored value: its kind (REG_*) and its bytes, a terminator included.
struct TRegValue {
  DWORD Type = REG_NONE;
  std::string Data;
  friend bool operator==(const TRegValue&, const TRegValue&) = default;
};

// A value in failure messages.
inline void PrintTo(const TRegValue& value, std::ostream* out) {
  *out << "type " << value.Type << ", " << ::testing::PrintToString(value.Data);
}

// Every value in the subkeys of HKEY_CURRENT_USER\`path`, by "subkey\name",
// as stored; none when the key is missing. Only read.
inline std::map<std::string, TRegValue> ValuesBelow(const std::string& path) {
  std::map<std::string, TRegValue> values;
  HKEY main = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &main) != ERROR_SUCCESS) return values;
  char section[256];  // a key's name has 255 characters at most
  for (DWORD i = 0;; ++i) {
    DWORD section_size = sizeof section;
    if (RegEnumKeyExA(main, i, section, &section_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY key = nullptr;
    if (RegOpenKeyExA(main, section, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    std::vector<char> name(16384);  // a value's name has 16383 characters at most
    std::vector<BYTE> data(4096);
    for (DWORD j = 0;;) {
      DWORD name_size = static_cast<DWORD>(name.size());
      DWORD data_size = static_cast<DWORD>(data.size());
      TRegValue value;
      const LSTATUS status =
          RegEnumValueA(key, j, name.data(), &name_size, nullptr, &value.Type, data.data(), &data_size);
      if (status == ERROR_MORE_DATA) {  // the data: once more with room for it
        data.resize(std::max<std::size_t>(2 * data.size(), data_size));
        continue;
      }
      if (status != ERROR_SUCCESS) break;
      value.Data.assign(reinterpret_cast<const char*>(data.data()), data_size);
      values[std::string(section) + "\\" + std::string(name.data(), name_size)] = std::move(value);
      ++j;
    }
    RegCloseKey(key);
  }
  RegCloseKey(main);
  return values;
}

// From its making on, the store uses a fresh key, unique to the process and
// the object; nothing is made in the registry until someone writes there.
class TSettingsKey {
 public:
  // The key that every test's key is made in; it goes with the last of them.
  static constexpr const char* kParent = "Software\\KestrumTest";

  // The key is kParent\<kind>-<process id>-<count>; one that a run killed
  // before its end left there under the same process id goes first. The
  // store's place it replaced is the store's again when it goes.
  explicit TSettingsKey(std::string_view kind) : replaced_(SettingsLocation()), path_(NewPath(kind)) {
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    SetSettingsLocation(path_);
  }
  TSettingsKey(const TSettingsKey&) = delete;
  TSettingsKey& operator=(const TSettingsKey&) = delete;
  // The key goes with all it holds; the parent too once no other run uses it.
  ~TSettingsKey() {
    SetSettingsLocation(replaced_);
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, kParent);
  }

  // The key's path below HKEY_CURRENT_USER.
  const std::string& path() const { return path_; }

  // The key `below` this one (this one itself for ""), opened for reading; null when missing.
  HKEY Open(const std::string& below) const {
    const std::string path = below.empty() ? path_ : path_ + "\\" + below;
    HKEY key = nullptr;
    return RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr;
  }

  // Stores `data` of kind `type` as `section`\`name`, as another program may;
  // fails the test when it cannot.
  void Set(const std::string& section, const char* name, DWORD type, const std::string& data) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (path_ + "\\" + section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // The value `section`\`name` as it is stored; REG_NONE and no bytes when missing.
  TRegValue Get(const std::string& section, const char* name) const {
    TRegValue value;
    HKEY key = Open(section);
    if (key == nullptr) return value;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &value.Type, nullptr, &size) == ERROR_SUCCESS) {
      value.Data.resize(size);
      RegQueryValueExA(key, name, nullptr, &value.Type, reinterpret_cast<BYTE*>(value.Data.data()), &size);
      value.Data.resize(size);
    }
    RegCloseKey(key);
    return value;
  }

 private:
  static std::string NewPath(std::string_view kind) {
    static int count = 0;
    return std::string(kParent) + "\\" + std::string(kind) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++count);
  }

  const std::string replaced_;
  std::string path_;
};

}  // namespace kestrum::test
