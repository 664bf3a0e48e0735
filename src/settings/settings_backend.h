// The medium that holds the stored settings: one main key with sections of
// named text values. One implementation per platform: the toolkit's settings
// file on Linux, the registry on Windows. The rules (table, defaults, number
// forms, messages) are the store's (settings_store.h), not the medium's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kestrum {

// What reading one value found.
enum class TReadKind {
  Missing,    // no such value, or no such section: the caller keeps its default
  Text,       // text bytes, in the platform's character set, as stored (zero bytes included)
  OtherKind,  // data of a kind that is not text
  Failed,     // a value or a store that is there but could not be fetched
};

struct TStoredValue {
  TReadKind Kind = TReadKind::Missing;
  std::string Text;  // only for Text
};

// What writing one value found.
enum class TWriteResult {
  Written,
  SectionFailed,  // the section could not be created
  ValueFailed,    // the value could not be set
};

// The user's settings, open from construction to destruction; nothing is
// kept between two stores.
class TSettingsBackend {
 public:
  // Opens the main key, creating it where the medium does so on loading (the
  // registry); a failure is not reported here but by the reads and writes.
  TSettingsBackend();
  ~TSettingsBackend();
  TSettingsBackend(const TSettingsBackend&) = delete;
  TSettingsBackend& operator=(const TSettingsBackend&) = delete;

  // The value `name` of `section`. `path` marks the two paths, whose exact
  // bytes a medium that keeps characters may hold in a form of its own.
  TStoredValue Read(const char* section, const char* name, bool path);

  // Stores `text` as the text value `name` of `section`, creating the section
  // when it is missing.
  TWriteResult Write(const char* section, const char* name, std::string_view text);

  // Makes what was written last; false when the medium could keep none of
  // it (reported as the main key not created).
  bool Finish();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The directory the store's defaults start from, ending in its separator:
// the user's home folder followed by "/" on Linux, "C:\" on Windows.
std::string DefaultFolder();

// Puts the store somewhere other than the user's, for tests: on Linux the
// configuration folder that holds Halvorwick/Kestrum.conf, on Windows the
// key path below HKEY_CURRENT_USER that replaces Software\Halvorwick\Kestrum.
void SetSettingsLocation(const std::string& location);
// For tests: what SetSettingsLocation set last, to be set again; on Linux
// empty for the user's own, on Windows the key path in use.
std::string SettingsLocation();

}  // namespace kestrum
