/*
 * Implements the test settings medium on the registry, below a main key of the test's own.
 * StoreText writes REG_SZ data with one terminating zero byte, and StoreOtherKind writes a
 * four-byte REG_DWORD. Values turns each subkey's values back into sorted Section/Name lines.
 * Block points the program's store at a 300-character key name, which the registry cannot make,
 * and unblocking points it back at the main key.
 */
#include "settings_medium.h"

#include <windows.h>

#include <algorithm>

#include "registry_key_win32.h"
#include "settings/settings_backend.h"

namespace kestrum::test {

struct TSettingsMedium::TImpl {
  const TSettingsKey key{"medium"};
};

TSettingsMedium::TSettingsMedium() : impl_(std::make_unique<TImpl>()) {}
TSettingsMedium::~TSettingsMedium() = default;

int TSettingsMedium::OtherKinds() { return 1; }

void TSettingsMedium::StoreText(const char* section, const char* name, const std::string& text) {
  impl_->key.Set(section, name, REG_SZ, text + '\0');
}

// A number (REG_DWORD).
void TSettingsMedium::StoreOtherKind(const char* section, const char* name, int /*kind*/) {
  // Only one other kind exists, so kind is ignored and every call stores the same number.
  impl_->key.Set(section, name, REG_DWORD, std::string("\x05\0\0\0", 4));
}

// The sections are the main key's subkeys, the values theirs.
std::vector<std::string> TSettingsMedium::Values() const {
  std::vector<std::string> values;
  for (const auto& [where, value] : ValuesBelow(impl_->key.path())) {
    std::string entry = where;
    // For example, Display\Top becomes Display/Top.
    entry[entry.find('\\')] = '/';  // the first "\" ends the section's name: a key's name holds none
    std::string text = value.Data;
    // Removes the terminating zero that StoreText appended, so the text matches what was given.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    values.push_back(entry + (value.Type == REG_SZ ? "=" + text : ": no text"));
  }
  std::sort(values.begin(), values.end());
  return values;
}

void TSettingsMedium::Block(bool blocked) {
  SetSettingsLocation(blocked ? impl_->key.path() + "\\" + std::string(300, 'k') : impl_->key.path());
}

}  // namespace kestrum::test
