// What the directory enumeration promises on every platform; what only one
// platform has is in directory_<platform>_test.cpp.
#include "platform/directory.h"

#include <string>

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
  // Three prefixes that cannot be read as a directory: a missing one, a regular file given as a
  // folder, and a folder below a missing one. Each must fail with a nonzero code that FailureOf
  // classes as kSkip.
  for (const std::string& prefix : {tmp / "missing/", tmp / "file/", tmp / "missing/sub/"}) {
    EXPECT_FALSE(dir.Open(prefix)) << prefix;
    EXPECT_NE(dir.Error(), 0) << prefix;
    EXPECT_EQ(FailureOf(dir.Error()), TReadFailure::kSkip) << prefix;
  }
  // After a failed Open, Next must give no entry.
  TSearchRec rec;
  EXPECT_FALSE(dir.Next(rec));
}

TEST(Directory, IdentityIsTheDirectorysWhateverThePath) {
  TTempDir tmp;
  MakeDir(tmp / "real");
  MakeDir(tmp / "other");
  const TDirId real = IdOf(tmp / "real/");
  // Reaching "real" through "other/.." must give the same identity.
  EXPECT_EQ(IdOf(tmp / "other/../real/"), real);
  EXPECT_NE(IdOf(tmp / "other/"), real);
  // The temporary folder's own identity must differ from that of its child.
  EXPECT_NE(IdOf(tmp.prefix()), real);
}

}  // namespace
}  // namespace kestrum::platform
