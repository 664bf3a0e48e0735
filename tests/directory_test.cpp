// What the directory enumeration promises on every platform; what only one
// platform has is in directory_<platform>_test.cpp.
#include "platform/directory.h"

#include <gtest/gtest.h>

#include "directory_entries.h"
#include "test_support.h"

namespace kestrum::platform {
namespace {

using test::IdOf;
using test::MakeDir;
using test::TTempDir;
using test::WriteFile;

TEST(Directory, OpenFailsForWhatIsNoReadableDirectory) {
  TTempDir tmp;
  WriteFile(tmp / "file", "x");
  TDirectory dir;
  EXPECT_FALSE(dir.Open(tmp / "missing/"));
  EXPECT_FALSE(dir.Open(tmp / "file/"));
  TSearchRec rec;
  EXPECT_FALSE(dir.Next(rec));
}

TEST(Directory, IdentityIsTheDirectorysWhateverThePath) {
  TTempDir tmp;
  MakeDir(tmp / "real");
  MakeDir(tmp / "other");
  const TDirId real = IdOf(tmp / "real/");
  EXPECT_EQ(IdOf(tmp / "other/../real/"), real);
  EXPECT_NE(IdOf(tmp / "other/"), real);
  EXPECT_NE(IdOf(tmp.prefix()), real);
}

}  // namespace
}  // namespace kestrum::platform
