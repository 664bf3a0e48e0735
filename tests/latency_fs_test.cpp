// The latency-adding file system the walk's tests list through: it shows its
// source as it is (names, sizes, modes, link targets, inode numbers, file
// contents) and holds other users to the source's permission bits.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace kestrum::test {
namespace {

// The names in `dir` with the inode numbers getdents gives, without "." and "..".
std::map<std::string, ino_t> InodesByName(const std::string& dir) {
  std::map<std::string, ino_t> entries;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    ADD_FAILURE() << "opendir " << dir;
    return entries;
  }
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") entries[name] = e->d_ino;
  }
  closedir(d);
  return entries;
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n < 0 ? "" : std::string(target, static_cast<std::size_t>(n));
}

// As the unprivileged user, through the mount `prefix`: 0 when an open
// folder reads and the 0700 one does not (EACCES), else which step differed.
int ReadsOnlyWhatItMay(const std::string& prefix) {
  DIR* open_dir = opendir((prefix + "sub").c_str());
  if (open_dir == nullptr) return 1;
  closedir(open_dir);
  if (opendir((prefix + "secret").c_str()) != nullptr) return 2;
  if (errno != EACCES) return 3;
  if (open((prefix + "secret/inside").c_str(), O_RDONLY) >= 0) return 4;
  return errno == EACCES ? 0 : 5;
}

TEST(LatencyFs, ShowsTheSourceAsItIsAndHoldsOthersToItsPermissions) {
  const std::string unavailable = TLatencyMount::Unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;

  TTempDir source;
  WriteFile(source / "a.txt", "hello");
  WriteFile(source / "empty", "");
  MakeDir(source / "sub");
  WriteFile(source / "sub/big.dat", std::string(300000, 'x'));
  MakeDir(source / "sub/deeper");
  WriteFile(source / "sub/deeper/名前, \"quoted\".txt", "z");
  MakeLink("a.txt", source / "link");
  MakeLink("no such file", source / "dangling");
  MakeLink("sub/deeper", source / "dirlink");
  MakeDir(source / "secret");
  WriteFile(source / "secret/inside", "s");
  ASSERT_EQ(chmod((source / "a.txt").c_str(), 0444), 0);
  ASSERT_EQ(chmod((source / "sub/big.dat").c_str(), 0640), 0);
  ASSERT_EQ(chmod((source / "secret").c_str(), 0700), 0);

  const TLatencyMount mount(source.prefix(), 300);
  ASSERT_FALSE(HasFailure());

  // Every entry, the root's own facts first, compared breadth first.
  struct stat src_root;
  struct stat mnt_root;
  ASSERT_EQ(lstat(source.prefix().c_str(), &src_root), 0);
  ASSERT_EQ(lstat(mount.prefix().c_str(), &mnt_root), 0);
  EXPECT_EQ(mnt_root.st_ino, src_root.st_ino);
  EXPECT_EQ(mnt_root.st_mode, src_root.st_mode);
  std::vector<std::string> pending = {""};
  std::size_t compared = 0;
  while (!pending.empty()) {
    const std::string dir = pending.back();
    pending.pop_back();
    const std::map<std::string, ino_t> src_entries = InodesByName(source / dir);
    const std::map<std::string, ino_t> mnt_entries = InodesByName(mount / dir);
    ASSERT_EQ(mnt_entries.size(), src_entries.size()) << dir;
    for (const auto& [name, src_d_ino] : src_entries) {
      const std::string rel = dir + name;
      SCOPED_TRACE(rel);
      ASSERT_EQ(mnt_entries.count(name), 1u);
      struct stat src;
      struct stat mnt;
      ASSERT_EQ(lstat((source / rel).c_str(), &src), 0);
      ASSERT_EQ(lstat((mount / rel).c_str(), &mnt), 0);
      EXPECT_EQ(mnt.st_mode, src.st_mode);
      EXPECT_EQ(mnt.st_size, src.st_size);
      EXPECT_EQ(mnt.st_ino, src.st_ino);
      EXPECT_EQ(mnt.st_uid, src.st_uid);
      EXPECT_EQ(mnt.st_mtim.tv_sec, src.st_mtim.tv_sec);
      EXPECT_EQ(mnt_entries.at(name), src_d_ino);
      EXPECT_EQ(mnt_entries.at(name), mnt.st_ino);
      if (S_ISLNK(src.st_mode)) {
        EXPECT_EQ(LinkTarget(mount / rel), LinkTarget(source / rel));
      } else if (S_ISREG(src.st_mode)) {
        EXPECT_EQ(ReadFile(mount / rel), ReadFile(source / rel));
      } else if (S_ISDIR(src.st_mode)) {
        pending.push_back(rel + "/");
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 11u);
  // The link to a directory is followed by the client.
  EXPECT_TRUE(IsDirectory(mount / "dirlink"));
  EXPECT_EQ(RunUnprivileged(ReadsOnlyWhatItMay, mount.prefix()), 0);
}

}  // namespace
}  // namespace kestrum::test
