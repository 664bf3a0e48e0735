// The program's settings in the medium of the build's toolkit (the Qt
// settings file on Linux, the registry on Windows), in a place of the test's
// own: values put there as a user or an earlier run leaves them, and read
// back as another program would, so that one test of the stored settings
// runs on every medium. Each toolkit has its own implementation
// (settings_medium_<toolkit>.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kestrum::test {

// While it lives, the program's store is in a place of its own, empty at
// first; the place it replaced is the store's again afterwards.
class TSettingsMedium {
 public:
  TSettingsMedium();
  TSettingsMedium(const TSettingsMedium&) = delete;
  TSettingsMedium& operator=(const TSettingsMedium&) = delete;
  ~TSettingsMedium();

  // How many kinds of value other than text the medium has for StoreOtherKind
  // (the file's list and typed value; the registry's number).
  static int OtherKinds();

  // Stores `text` (bytes of the locale's character set) as `section`/`name`.
  void StoreText(const char* section, const char* name, const std::string& text);
  // Stores a value of the `kind`th other kind (0 to OtherKinds() - 1) as `section`/`name`.
  void StoreOtherKind(const char* section, const char* name, int kind);

  // Every value stored, as "Section/Name=text", sorted; a value that is no
  // text as "Section/Name: no text".
  std::vector<std::string> Values() const;

  // Makes the store a place that can be neither made nor opened (a file
  // where the file's folder belongs; a key path too long for the registry),
  // or (false) its own place again.
  void Block(bool blocked);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace kestrum::test
