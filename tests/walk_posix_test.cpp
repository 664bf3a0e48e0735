// The walk on what only POSIX systems have: links, modes, FIFOs, paths past
// PATH_MAX, chains of any depth, users who may not read everything, a slow
// file system.
#include "listing/walk.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "listing/run_listing.h"
#include "listing_support.h"
#include "platform/directory.h"
#include "random_tree.h"
#include "same_bytes.h"
#include "test_support.h"

namespace kestrum {
namespace {

using test::kAllKinds;
using test::Lines;
using test::List;
using test::MakeDir;
using test::MakeLink;
using test::ReadFile;
using test::Sorted;
using test::TTempDir;
using test::WriteFile;

class WalkPosix : public test::TListingTest {};

// Where each link leads decides whether it is entered: into the tree, to the
// root or to a directory that holds it, never (its directory is listed
// under its own path, or holds the listing); out of the tree, once, by the
// first link to it; from there back into the tree, never. One thread and
// many write the same bytes.
TEST_F(WalkPosix, LinksAreEnteredOnlyOutOfTheTreeAndOnlyOnce) {
  const std::string root = tree_ / "root/";
  MakeDir(root);
  MakeDir(root + "a");
  WriteFile(root + "a/f", "");
  MakeLink("..", root + "a/up");
  MakeLink(".", root + "a/here");
  MakeDir(root + "b");
  MakeLink("../a", root + "b/side");
  MakeLink("/", root + "b/slash");
  MakeLink(tree_.prefix(), root + "b/parent");
  MakeLink("../outside", root + "out");
  MakeLink("../../outside", root + "b/out-again");  // a level below the first link to it
  MakeDir(tree_ / "outside");
  WriteFile(tree_ / "outside/o.txt", "");
  MakeLink("../root/a", tree_ / "outside/back");
  const std::string r = root;
  EXPECT_EQ(Sorted(List({root, csv_, sfDir, ocAbs, true})),
            (std::vector<std::string>{r + "a", r + "a/f", r + "a/here", r + "a/up", r + "b", r + "b/out-again",
                                      r + "b/parent", r + "b/side", r + "b/slash", r + "out", r + "out/back",
                                      r + "out/o.txt"}));
  EXPECT_EQ(test::SameBytesForEveryTuning(root, 0), 0);
}

// A tree of 16 levels, each holding the next level and two links to it: a
// walk that entered every path would list 3^16 copies of the last level.
// Inside the tree each directory is listed once, under its own path; out of
// it, once, under the first path to it.
TEST_F(WalkPosix, LinksThatMultiplyPathsEnterEachDirectoryOnce) {
  constexpr int kLevels = 16;
  std::string level = tree_ / "tree/";
  MakeDir(level);
  for (int i = 0; i < kLevels; ++i) {
    MakeDir(level + "d");
    MakeLink("d", level + "l1");
    MakeLink("d", level + "l2");
    WriteFile(level + "file", "");
    level += "d/";
  }
  const std::vector<std::string> inside = List({tree_ / "tree/", csv_, kAllKinds, ocAbs, true});
  EXPECT_EQ(inside.size(), 4u * kLevels);
  // The links are listed, never entered.
  for (const std::string& line : inside) {
    EXPECT_TRUE(line.find("/l1/") == std::string::npos && line.find("/l2/") == std::string::npos) << line;
  }
  EXPECT_EQ(test::SameBytesForEveryTuning(tree_ / "tree/", 0), 0);

  MakeDir(tree_ / "root");
  MakeLink("../tree", tree_ / "root/x");
  const std::vector<std::string> outside = List({tree_ / "root/", csv_, kAllKinds, ocAbs, true});
  EXPECT_EQ(outside.size(), 1u + 4u * kLevels);
  EXPECT_EQ(std::count_if(outside.begin(), outside.end(), [](const std::string& l) { return l.ends_with("/file"); }),
            kLevels);
  EXPECT_EQ(test::SameBytesForEveryTuning(tree_ / "root/", 0), 0);
}

// Makes `depth` directories named "d" one in the other below `root`, and a
// file "f" beside each; relative to each other, since the path soon passes
// PATH_MAX.
void MakeChain(const std::string& root, int depth) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < depth; ++i) {
    const int file = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    close(file);
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  close(fd);
}

// A chain of 10,000 directories: every line is there with its full path, in
// order, on one thread and on many. The text is checked as it comes, not held.
TEST_F(WalkPosix, ChainOfTenThousandDirectoriesIsListedWhole) {
  constexpr int kDepth = 10000;
  MakeChain(tree_.prefix(), kDepth);
  for (const TListingTuning& tuning : {test::kOneThread, TListingTuning{4, 4096, 8, 1, 8}, TListingTuning{}}) {
    std::string text;  // what came and is not yet checked
    std::string dir = tree_.prefix();
    std::set<std::string> level;  // the lines of the level being checked
    int lines = 0;
    bool right = true;
    Walk({tree_.prefix(), "", kAllKinds, ocAbs, true}, tuning, 0, [&](std::span<const std::string_view> pieces) {
      for (const std::string_view piece : pieces) text.append(piece);
      std::size_t at = 0;
      for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        // Each level's "d" and "f", in either order, then the next level's.
        const std::string line = text.substr(at, end - at);
        right = right && (line == dir + "d" || line == dir + "f") && level.insert(line).second;
        ++lines;
        if (level.size() == 2) {
          dir += "d/";
          level.clear();
        }
      }
      text.erase(0, at);
    });
    EXPECT_TRUE(right) << tuning.Threads << " threads";
    EXPECT_EQ(lines, 2 * kDepth) << tuning.Threads << " threads";
    EXPECT_EQ(text, "");
  }
}

TEST_F(WalkPosix, DirectoriesAreEnteredWhateverTheFilterLists) {
  MakeDir(tree_ / ".hidden");
  WriteFile(tree_ / ".hidden/visible", "");
  WriteFile(tree_ / ".hidden/.dot", "");
  MakeDir(tree_ / "sub");
  WriteFile(tree_ / "sub/file", "");
  const std::vector<std::string> no_hidden_dirs = List({tree_.prefix(), csv_, sfDir, ocAbs, true});
  EXPECT_EQ(std::set<std::string>(no_hidden_dirs.begin(), no_hidden_dirs.end()),
            (std::set<std::string>{tree_ / "sub", tree_ / "sub/file", tree_ / ".hidden/visible"}));
  const std::vector<std::string> no_dirs = List({tree_.prefix(), csv_, sfHide, ocAbs, true});
  EXPECT_EQ(std::set<std::string>(no_dirs.begin(), no_dirs.end()),
            (std::set<std::string>{tree_ / "sub/file", tree_ / ".hidden/visible", tree_ / ".hidden/.dot"}));
}

TEST_F(WalkPosix, EveryColumnOfEveryKindByteForByte) {
  const test::TEnvironment tz("TZ", "JST-9");
  MakeDir(tree_ / "my dir");
  WriteFile(tree_ / "my dir/表 \"q\",1.txt", "12345");
  WriteFile(tree_ / ".rc", "");
  chmod((tree_ / ".rc").c_str(), 0400);
  ASSERT_EQ(mkfifo((tree_ / "pipe").c_str(), 0644), 0);
  const int big = open((tree_ / "big").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(ftruncate(big, 5000000000), 0);
  close(big);
  for (const char* name : {"my dir", "my dir/表 \"q\",1.txt", ".rc", "pipe", "big"}) {
    test::SetMTime(tree_ / name, 1136041662);  // 2005-12-31 15:07:42 UTC
  }
  const std::string t = "\"2006/01/01 00:07\"";
  const std::vector<std::string> lines = Sorted(List({tree_.prefix(), csv_, kAllKinds, ocAll, true}));
  const std::string p = tree_.prefix();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "\"" + p + "my dir\"," + t + ",0,/Directory",
                       "\"" + p + "my dir/表 \"\"q\"\",1.txt\"," + t + ",5,",
                       p + ".rc," + t + ",0,/Hide/ReadOnly",
                       p + "big," + t + ",5000000000,",
                       p + "pipe," + t + ",0,/System",
                   }));
}

TEST_F(WalkPosix, PathsLongerThanTheSystemLimitAreListed) {
  const std::string relative =
      test::MakeDeepDirs(tree_.prefix(), std::string(250, 'n'), PATH_MAX + 500 - tree_.prefix().size(), "deep file");
  ASSERT_FALSE(HasFailure());
  const std::vector<std::string> lines = List({tree_.prefix(), csv_, sfDir, ocAbs, true});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "\"" + tree_.prefix() + relative + "deep file\"");
  EXPECT_GT(lines.back().size(), static_cast<std::size_t>(PATH_MAX));
}

int ListWithUnreadableDirectory(const std::string& prefix) {
  // The closed directory has mode 0, so it is read-only too.
  RunListing({prefix + "tree/", prefix + "out/list.csv", sfDir | sfReadOnly, 0, true});
  const std::vector<std::string> expected = {"after", "closed", "open"};
  return Sorted(Lines(ReadFile(prefix + "out/list.csv"))) == expected ? 0 : 1;
}

// In a child whose every descriptor but one is taken: the output file gets
// that one, and the root cannot be opened (EMFILE). The run fails naming
// it, where skipping it as unreadable would report an empty listing as a
// whole one.
int ListWithoutDescriptors(const std::string& prefix) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 256);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
  int last = -1;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) last = fd;
  if (last < 0) return 4;
  close(last);
  const std::string failure =
      test::FailureOf([&] { RunListing({prefix + "tree/", prefix + "out/list.csv", kAllKinds, 0, true}); });
  return failure == "ディレクトリ " + prefix + "tree/ を読むためのリソースが不足しています" ? 0 : 1;
}

TEST_F(WalkPosix, DirectoryThatCannotBeOpenedForLackOfDescriptorsFailsTheRun) {
  if (test::UnderSanitizer()) GTEST_SKIP() << "a sanitizer's checks need descriptors of their own";
  TTempDir tmp;
  MakeDir(tmp / "tree");
  MakeDir(tmp / "tree/sub");
  WriteFile(tmp / "tree/sub/file", "");
  MakeDir(tmp / "out");
  const pid_t pid = fork();
  if (pid == 0) _exit(ListWithoutDescriptors(tmp.prefix()));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(WalkPosix, DirectoryThatCannotBeReadKeepsItsLineAndLosesItsContents) {
  TTempDir tmp;
  MakeDir(tmp / "tree");
  MakeDir(tmp / "tree/closed");
  WriteFile(tmp / "tree/closed/secret", "");
  chmod((tmp / "tree/closed").c_str(), 0);
  MakeDir(tmp / "tree/open");
  WriteFile(tmp / "tree/open/after", "");
  MakeDir(tmp / "out");
  chmod((tmp / "out").c_str(), 0777);
  EXPECT_EQ(test::RunUnprivileged(ListWithUnreadableDirectory, tmp.prefix()), 0);
}

// Every tuning's bytes against one thread's, as another user: a child's
// function takes the root alone.
int SameBytesForEveryTuningAt(const std::string& root) { return test::SameBytesForEveryTuning(root, 0); }

TEST_F(WalkPosix, EveryTuningGivesTheBytesOfOneThreadToAUserWhoCannotReadEverything) {
  for (const std::uint64_t seed : test::TreeSeeds()) {
    TTempDir tmp;
    test::MakeRandomTree(tmp.prefix(), seed, test::TShape{});
    EXPECT_EQ(test::RunUnprivileged(SameBytesForEveryTuningAt, tmp.prefix()), 0) << "seed " << seed;
  }
}

// Through a file system where every call waits, as on a file server: the
// walk has more threads than cores waiting at once. Every tuning gives the
// bytes of one thread to a user who cannot read everything, the listing of
// the mount is that of its source, and entries that vanish meanwhile leave
// a listing that is one of the tree's.
TEST_F(WalkPosix, OnASlowFileSystemEveryTuningGivesTheBytesOfOneThread) {
  if (const std::string why = test::TLatencyMount::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  const std::uint64_t seed = test::TreeSeeds().front();
  {
    TTempDir source;
    test::MakeRandomTree(source.prefix(), seed, test::TShape{});
    const test::TLatencyMount mount(source.prefix(), 50);
    EXPECT_EQ(test::RunUnprivileged(SameBytesForEveryTuningAt, mount.prefix()), 0);
  }
  {
    // No links: one leading out of the tree would lead out of the mount.
    TTempDir source;
    test::MakeRandomTree(source.prefix(), seed, test::TShape{4, 3, 6, 1200, false, true});
    const test::TLatencyMount mount(source.prefix(), 50);
    const TListingOptions options{"", "", kAllKinds, ocTime | ocSize | ocAttr, true};
    TListingOptions at_source = options;
    at_source.RootPrefix = source.prefix();
    TListingOptions at_mount = options;
    at_mount.RootPrefix = mount.prefix();
    EXPECT_EQ(test::WalkText(at_mount, TListingTuning{}, 0), test::WalkText(at_source, test::kOneThread, 0));
  }
  TTempDir source;
  const test::TLatencyMount mount(source.prefix(), 50);
  test::DeleteWhileWalking(source.prefix(), mount.prefix(), seed);
}

// Through a file system whose calls fail as chosen: a directory that is not
// the user's to read or is gone is skipped; any other failure to open it,
// to read it part-way or to read its entries' facts says its entries are
// there but cannot be had, and fails the run naming it, on one thread and on
// many.
TEST_F(WalkPosix, FailuresThatLoseEntriesFailTheRunAndOthersSkip) {
  if (const std::string why = test::TLatencyMount::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  TTempDir source;
  MakeDir(source / "a");
  WriteFile(source / "a/f", "");
  MakeDir(source / "sub");
  WriteFile(source / "sub/inner", "");
  MakeDir(source / "z");
  WriteFile(source / "z/last", "");
  struct TCase {
    const char* fail;  // the failure of sub/
    int error;         // 0: sub/ is skipped and the run ends well
  };
  const TCase cases[] = {
      {"sub:opendir:13", 0},                  // EACCES
      {"sub:opendir:2", 0},                   // ENOENT: gone meanwhile
      {"sub:opendir:22", 0},                  // EINVAL: as a process's net/ in /proc while it ends
      {"sub:opendir:5", EIO},
      {"sub:opendir:107", ENOTCONN},
      {"sub:opendir:116", ESTALE},
      {"sub:readdir:5", EIO},                 // part-way through its entries
      {"sub:lookup:110", ETIMEDOUT},          // its entries' facts
  };
  for (const TCase& c : cases) {
    const test::TLatencyMount mount(source.prefix(), 0, std::string("fail=") + c.fail);
    for (const TListingTuning& tuning : {test::kOneThread, TListingTuning{4, 1024, 8, 0, 4}}) {
      std::string text;
      // Sizes: every entry's facts are read.
      const std::string failure = test::FailureOf(
          [&] { text = test::WalkText({mount.prefix(), "", kAllKinds, ocAbs | ocSize, true}, tuning, 0); });
      if (c.error == 0) {
        EXPECT_EQ(failure, "") << c.fail;
        EXPECT_EQ(Sorted(Lines(text)), (std::vector<std::string>{mount / "a,0", mount / "a/f,0", mount / "sub,0",
                                                                 mount / "z,0", mount / "z/last,0"}))
            << c.fail;
      } else {
        EXPECT_EQ(failure, "ディレクトリ " + mount / "sub/" + " を読めません: " + platform::ReasonOf(c.error)) << c.fail;
      }
    }
  }
}

// A file server that goes away part-way: every call after it fails, and the
// run fails naming the first directory that lost entries, rather than
// skipping each as unreadable and ending well with a part of the listing.
TEST_F(WalkPosix, ServerThatGoesAwayPartWayFailsTheRun) {
  if (const std::string why = test::TLatencyMount::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  TTempDir source;
  test::MakeRandomTree(source.prefix(), test::TreeSeeds().front(), test::TShape{3, 3, 4, 200, false, false});
  for (const TListingTuning& tuning : {test::kOneThread, TListingTuning{4, 1024, 8, 0, 4}}) {
    const test::TLatencyMount mount(source.prefix(), 0, "stop_after=40");
    const std::string failure = test::FailureOf([&] {
      RunListing({mount.prefix(), csv_, kAllKinds, ocAll, true}, tuning);
    });
    EXPECT_TRUE(failure.starts_with("ディレクトリ " + mount.prefix())) << failure;
    EXPECT_TRUE(failure.ends_with(" を読めません: " + platform::ReasonOf(ECONNABORTED)) ||
                failure.ends_with(" を読めません: " + platform::ReasonOf(ENOTCONN)))
        << failure;
  }
}

}  // namespace
}  // namespace kestrum
