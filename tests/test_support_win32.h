// Windows-only test support, kept out of test_support.h (which the tests of
// every platform include): wide paths, directory identities read past the
// code under test, and the program's icon resources.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"

namespace kestrum::test {

// `path` (bytes of the ANSI code page) in UTF-16 as a full path in "\\?\"
// form, so that no depth is too deep; without a trailing "\" but a drive root's.
std::wstring LongWide(const std::string& path);

// The identity of the directory at `path`, read through a handle of its own
// (not through platform::TDirectory); fails the test when it cannot be opened.
platform::TDirId DirectoryId(const std::string& path);
// The same for a path in UTF-16 ("\\?\" form where long), which names what
// the code page cannot.
platform::TDirId DirectoryId(const std::wstring& path);

// One image of an icon group: its size and colours as the group's entry tells
// them, and its RT_ICON resource.
struct TIconImage {
  int Width = 0;    // 256 where the entry tells 0
  int Height = 0;   // 256 where the entry tells 0
  int Colours = 0;  // 0 where the image has more than 256
  std::string_view Bytes;  // valid while the module is loaded

  // The icon the system makes of the image at its size (the caller destroys
  // it); null when it makes none.
  HICON MakeIcon() const;
};

// The images of the icon group "MAINICON" of `module`, in the group's order;
// none, and a failure of the test, when the group or one of its images is missing.
std::vector<TIconImage> IconImages(HMODULE module);

}  // namespace kestrum::test
