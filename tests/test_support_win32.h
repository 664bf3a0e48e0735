// Windows-only test support, kept out of test_support.h (which the tests of
// every platform include): wide paths and directory identities read past the
// code under test.
#pragma once

#include <string>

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

}  // namespace kestrum::test
