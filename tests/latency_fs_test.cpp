// The latency-adding file system the walk's tests list through: it shows its
// source as it is (names, sizes, modes, link targets, inode numbers, file
// contents) and holds other users to the source's permission bits; told to,
// it fails the calls of the directories named, or goes away part-way.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace kestrum::test {
namespace {

// Each test mounts latency_fs: it skips where no mount can be made.
class LatencyFs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = TLatencyMount::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  }
};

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

TEST_F(LatencyFs, ShowsTheSourceAsItIsAndHoldsOthersToItsPermissions) {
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

// One fail= option of a mount.
struct TFailure {
  std::string dir;
  std::string call;
  int error;
};

// What plain opendir, readdir and fstatat give in the directory `dir` of
// `mount` ("." for the top), where `failures` are in force: the chosen error
// at the chosen call, and `source` as it is everywhere else.
void ExpectFailuresIn(const TTempDir& source, const TLatencyMount& mount, const std::string& dir,
                      const std::vector<TFailure>& failures) {
  SCOPED_TRACE(dir);
  const auto error_of = [&](const std::string& of, const std::string& call) {
    for (const TFailure& f : failures) {
      if (f.dir == of && f.call == call) return f.error;
    }
    return 0;
  };
  // Reaching `dir` looks each directory on the way up in its parent.
  int open_error = 0;
  if (dir != ".") {
    open_error = error_of(".", "lookup");
    for (std::size_t slash = dir.find('/'); open_error == 0 && slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
      open_error = error_of(dir.substr(0, slash), "lookup");
    }
  }
  if (open_error == 0) open_error = error_of(dir, "opendir");
  errno = 0;
  DIR* const d = opendir((mount / dir).c_str());
  if (open_error != 0) {
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(errno, open_error);
    if (d != nullptr) closedir(d);
    return;
  }
  ASSERT_NE(d, nullptr) << std::strerror(errno);
  std::vector<std::string> expected = EntryNames(source / dir);
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int read_error = errno;
  std::sort(names.begin(), names.end());
  // A failing directory's first batch, every entry of these small ones,
  // comes before the error.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(read_error, error_of(dir, "readdir"));
  const int lookup_error = error_of(dir, "lookup");
  for (const std::string& name : expected) {
    SCOPED_TRACE(name);
    struct stat src;
    struct stat mnt;
    ASSERT_EQ(lstat((source / (dir + "/" + name)).c_str(), &src), 0);
    errno = 0;
    const int result = fstatat(dirfd(d), name.c_str(), &mnt, AT_SYMLINK_NOFOLLOW);
    if (lookup_error != 0) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(errno, lookup_error);
    } else {
      EXPECT_EQ(result, 0) << std::strerror(errno);
      EXPECT_EQ(mnt.st_ino, src.st_ino);
    }
  }
  closedir(d);
}

TEST_F(LatencyFs, FailsTheChosenCallsOfTheChosenDirectoriesAlone) {
  TTempDir source;
  WriteFile(source / "a.txt", "a");
  MakeDir(source / "sub");
  WriteFile(source / "sub/x.txt", "x");
  WriteFile(source / "sub/y.txt", "y");
  MakeDir(source / "sub/deeper");
  WriteFile(source / "sub/deeper/z.txt", "z");
  MakeDir(source / "other");
  WriteFile(source / "other/w.txt", "w");

  const std::vector<std::vector<TFailure>> cases = {
      {{"sub", "opendir", EACCES}},
      {{"sub", "readdir", EIO}},
      {{"sub", "lookup", ETIMEDOUT}},
      // Several in one -o: the top, a path two deep, two calls of one directory.
      {{".", "readdir", EIO}, {"sub/deeper", "opendir", ENOENT}, {"other", "readdir", ESTALE},
       {"other", "lookup", EHOSTDOWN}},
  };
  for (const std::vector<TFailure>& failures : cases) {
    std::string options;
    for (const TFailure& f : failures) {
      options += (options.empty() ? "fail=" : ",fail=") + f.dir + ":" + f.call + ":" + std::to_string(f.error);
    }
    SCOPED_TRACE(options);
    const TLatencyMount mount(source.prefix(), 50, options);
    ASSERT_FALSE(HasFailure());
    for (const char* dir : {".", "sub", "sub/deeper", "other"}) ExpectFailuresIn(source, mount, dir, failures);
  }
}

TEST_F(LatencyFs, RefusesAFailureOrStopItCannotMake) {
  TTempDir source;
  WriteFile(source / "file", "");
  MakeDir(source / "sub");
  const TTempDir mount_point;
  const std::vector<std::string> refused = {
      "fail=sub:rmdir:5",      "fail=sub:lookup",    "fail=:lookup:5",      "fail=/tmp:lookup:5",
      "fail=sub:lookup:x",     "fail=sub:lookup:0",  "fail=sub:lookup:512", "fail=sub:lookup:" + std::to_string(ENOSYS),
      "fail=nowhere:lookup:5", "fail=file:lookup:5", "stop_after=",         "stop_after=-1",
      "stop_after=x",
  };
  for (const std::string& option : refused) {
    SCOPED_TRACE(option);
    std::string out;
    std::string err;
    const int status = RunProgram({TLatencyMount::Program(), "-o", option, source.prefix(), mount_point.prefix()}, {},
                                  out, err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.rfind("latency_fs: " + option + ": ", 0), 0u) << err;
    EXPECT_FALSE(TLatencyMount::IsMounted(mount_point.prefix()));
    // Taken after all: not left mounted for the next.
    if (status == 0) umount2(mount_point.prefix().c_str(), MNT_DETACH);
  }
}

// stop_after counts LOOKUP, GETATTR, OPENDIR and READDIR. Opening the top
// costs GETATTR (to check the permission) + OPENDIR, and a cold
// fstatat(top, name) GETATTR(top) + LOOKUP(name) + GETATTR(name): of 2 + 3 x 2
// calls, two names are had, and the daemon ends on the third.
TEST_F(LatencyFs, StopAfterEndsTheDaemonAtTheCountAndLeavesTheMountDead) {
  TTempDir source;
  const std::vector<std::string> names = {"f0", "f1", "f2", "f3", "f4"};
  for (const std::string& name : names) WriteFile(source / name, "");
  MakeDir(source / "sub");
  // Without a delay the handler ends the daemon; with one, the timer thread.
  for (const unsigned delay_us : {0u, 300u}) {
    SCOPED_TRACE(delay_us);
    const TLatencyMount mount(source.prefix(), delay_us, "stop_after=8");
    ASSERT_FALSE(HasFailure());
    const int top = open(mount.prefix().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0) << std::strerror(errno);
    std::vector<int> errors;
    for (const std::string& name : names) {
      struct stat st;
      errors.push_back(fstatat(top, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno);
    }
    // The call in flight when the daemon ended is aborted; later ones find
    // no server.
    EXPECT_EQ(errors, (std::vector<int>{0, 0, ECONNABORTED, ENOTCONN, ENOTCONN}));
    errno = 0;
    EXPECT_EQ(opendir((mount / "sub").c_str()), nullptr);
    EXPECT_EQ(errno, ENOTCONN);
    struct statfs st;
    EXPECT_EQ(statfs(mount.prefix().c_str(), &st), -1);
    EXPECT_EQ(errno, ENOTCONN);
    close(top);
  }
}

// Whether /proc/self/mountinfo has a mount at `dir`.
bool MountedAt(const std::string& dir) {
  std::ifstream info("/proc/self/mountinfo");
  std::string line;
  while (std::getline(info, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point;
    fields >> id >> parent >> device >> root >> mount_point;
    if (mount_point == dir) return true;
  }
  return false;
}

TEST_F(LatencyFs, LeavesNoMountNorDaemonBehind) {
  TTempDir source;
  MakeDir(source / "sub");
  struct TCase {
    bool daemon_ended;  // by stop_after, before the mount goes
    bool busy;          // the top still open when the mount goes
  };
  for (const TCase c : {TCase{false, false}, TCase{false, true}, TCase{true, false}, TCase{true, true}}) {
    SCOPED_TRACE(testing::Message() << "daemon ended " << c.daemon_ended << ", busy " << c.busy);
    std::string dir;
    int top = -1;
    {
      // Opening the top is 2 calls, then the next ends a stopping daemon.
      const TLatencyMount mount(source.prefix(), 50, c.daemon_ended ? "stop_after=2" : "");
      ASSERT_FALSE(HasFailure());
      dir = mount.prefix().substr(0, mount.prefix().size() - 1);
      top = open(mount.prefix().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(top, 0) << std::strerror(errno);
      struct stat st;
      errno = 0;
      EXPECT_EQ(fstatat(top, "sub", &st, 0), c.daemon_ended ? -1 : 0);
      EXPECT_EQ(errno, c.daemon_ended ? ECONNABORTED : 0);
      EXPECT_TRUE(MountedAt(dir));
      if (!c.busy) {
        close(top);
        top = -1;
      }
    }
    EXPECT_FALSE(MountedAt(dir));
    EXPECT_FALSE(Exists(dir));
    if (top >= 0) {
      // What is still open finds no server: the daemon was not left serving it.
      struct stat st;
      errno = 0;
      EXPECT_EQ(fstatat(top, "sub", &st, 0), -1);
      EXPECT_EQ(errno, ENOTCONN);
      close(top);
    }
  }
}

}  // namespace
}  // namespace kestrum::test
