// The settings in the registry: the main key below HKEY_CURRENT_USER, one
// subkey per section, every value a REG_SZ in the ANSI code page.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "settings/settings_backend.h"

namespace kestrum {
namespace {

std::string& MainKeyPath() {
  static std::string path = "Software\\Halvorwick\\Kestrum";
  return path;
}

// An open key, closed when it goes; empty when it could not be opened.
class TKey {
 public:
  TKey() = default;
  TKey(const TKey&) = delete;
  TKey& operator=(const TKey&) = delete;
  ~TKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }

  HKEY get() const { return key_; }
  // Where an opening call puts the key.
  HKEY* out() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

struct TSettingsBackend::TImpl {
  TKey Main;
};

// Creates the main key (non-volatile) when it is missing. When it can be
// neither created nor opened, every value reads as missing and the first
// write fails as its section not created.
TSettingsBackend::TSettingsBackend() : impl_(std::make_unique<TImpl>()) {
  if (RegCreateKeyExA(HKEY_CURRENT_USER, MainKeyPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, impl_->Main.out(), nullptr) != ERROR_SUCCESS) {
    *impl_->Main.out() = nullptr;
  }
}

TSettingsBackend::~TSettingsBackend() = default;

// Reading creates no section; a section that cannot be opened is missing.
// Data of zero bytes is the empty text whatever its kind; other data must be
// REG_SZ or REG_EXPAND_SZ (taken as stored, nothing expanded).
TStoredValue TSettingsBackend::Read(const char* section, const char* name, bool /*path*/) {
  TKey key;
  if (impl_->Main.get() == nullptr ||
      RegOpenKeyExA(impl_->Main.get(), section, 0, KEY_ALL_ACCESS, key.out()) != ERROR_SUCCESS) {
    return {TReadKind::Missing, {}};
  }
  DWORD type = REG_NONE;
  DWORD size = 0;
  const LONG found = RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size);
  if (found == ERROR_FILE_NOT_FOUND) return {TReadKind::Missing, {}};
  if (found != ERROR_SUCCESS) return {TReadKind::Failed, {}};
  if (size == 0) return {TReadKind::Text, {}};
  if (!IsText(type)) return {TReadKind::OtherKind, {}};
  std::string data(size, '\0');
  // A value changed between the two calls is one that could not be fetched.
  if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
          ERROR_SUCCESS ||
      !IsText(type)) {
    return {TReadKind::Failed, {}};
  }
  if (size < data.size()) data.resize(size);
  return {TReadKind::Text, std::move(data)};
}

// The section is created (non-volatile) or opened by the same call, so a
// section that exists is always the one written to. The data is the text
// and one zero byte.
TWriteResult TSettingsBackend::Write(const char* section, const char* name, std::string_view text) {
  TKey key;
  if (impl_->Main.get() == nullptr ||
      RegCreateKeyExA(impl_->Main.get(), section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      key.out(), nullptr) != ERROR_SUCCESS) {
    return TWriteResult::SectionFailed;
  }
  const std::string data(text);
  if (data.size() >= MAXDWORD ||
      RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(data.size() + 1)) != ERROR_SUCCESS) {
    return TWriteResult::ValueFailed;
  }
  return TWriteResult::Written;
}

// Each value is in the registry once set; no flush is forced.
bool TSettingsBackend::Finish() { return true; }

std::string DefaultFolder() { return "C:\\"; }

void SetSettingsLocation(const std::string& location) { MainKeyPath() = location; }

std::string SettingsLocation() { return MainKeyPath(); }

}  // namespace kestrum
