#include "listing/run_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "listing/errors.h"
#include "test_support.h"

namespace kestrum {
namespace {

using test::Lines;
using test::MakeDir;
using test::MakeLink;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

constexpr TSearchFilter kAllKinds = sfHide | sfSystem | sfDir | sfReadOnly;

// The names of a directory in the order the system enumerates them.
std::vector<std::string> EnumerationOrder(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

// Full paths of every entry below `root`, level by level, in enumeration order.
std::vector<std::string> LevelOrder(const std::string& root) {
  std::vector<std::string> paths;
  std::deque<std::string> pending{root};
  while (!pending.empty()) {
    const std::string dir = pending.front();
    pending.pop_front();
    for (const std::string& name : EnumerationOrder(dir)) {
      paths.push_back(dir + name);
      struct stat st {};
      if (stat((dir + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) pending.push_back(dir + name + "/");
    }
  }
  return paths;
}

std::vector<std::string> List(const TListingOptions& options) {
  RunListing(options);
  return Lines(ReadFile(options.OutputPath));
}

class RunListingTest : public ::testing::Test {
 protected:
  // The tree walked, and a separate folder for the output.
  TTempDir tree_;
  TTempDir out_;
  const std::string csv_ = out_ / "list.csv";

  void MakeExampleTree() {
    MakeDir(tree_ / "A");
    WriteFile(tree_ / "b.txt", "bb");
    MakeDir(tree_ / "C");
    WriteFile(tree_ / "A/d.txt", "");
    MakeDir(tree_ / "A/F");
    WriteFile(tree_ / "C/e.txt", "");
    WriteFile(tree_ / "A/F/g.txt", "");
  }
};

TEST_F(RunListingTest, DescendingGoesLevelByLevelInEnumerationOrder) {
  MakeExampleTree();
  const std::vector<std::string> expected = LevelOrder(tree_.prefix());
  ASSERT_EQ(expected.size(), 7u);
  EXPECT_EQ(List({tree_.prefix(), csv_, sfDir, ocAbs, true}), expected);

  std::vector<std::string> root_only;
  for (const std::string& name : EnumerationOrder(tree_.prefix())) root_only.push_back(tree_.prefix() + name);
  EXPECT_EQ(List({tree_.prefix(), csv_, sfDir, ocAbs, false}), root_only);
}

TEST_F(RunListingTest, BareNamesRepeatAcrossDirectories) {
  MakeDir(tree_ / "x");
  WriteFile(tree_ / "same", "");
  WriteFile(tree_ / "x/same", "");
  EXPECT_EQ(List({tree_.prefix(), csv_, 0, 0, true}), (std::vector<std::string>{"same", "same"}));
}

TEST_F(RunListingTest, DirectoriesAreEnteredWhateverTheFilterLists) {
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

TEST_F(RunListingTest, EveryColumnOfEveryKindByteForByte) {
  setenv("TZ", "JST-9", 1);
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
  std::vector<std::string> lines = List({tree_.prefix(), csv_, kAllKinds, ocAll, true});
  std::sort(lines.begin(), lines.end());
  const std::string p = tree_.prefix();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "\"" + p + "my dir\"," + t + ",0,/Directory",
                       "\"" + p + "my dir/表 \"\"q\"\",1.txt\"," + t + ",5,",
                       p + ".rc," + t + ",0,/Hide/ReadOnly",
                       p + "big," + t + ",5000000000,",
                       p + "pipe," + t + ",0,/System",
                   }));
  unsetenv("TZ");
}

TEST_F(RunListingTest, OutputFileInsideTheTreeIsListedEmpty) {
  WriteFile(tree_ / "old.csv", "previous content that is bigger than zero");
  EXPECT_EQ(List({tree_.prefix(), tree_ / "old.csv", 0, ocSize, false}), std::vector<std::string>{"old.csv,0"});
}

TEST_F(RunListingTest, RootThatCannotBeReadGivesAnEmptiedFile) {
  WriteFile(csv_, "old listing\r\n");
  RunListing({tree_ / "missing/", csv_, kAllKinds, ocAll, true});
  EXPECT_EQ(ReadFile(csv_), "");
  WriteFile(tree_ / "file", "");
  RunListing({tree_ / "file/", csv_, kAllKinds, ocAll, true});
  EXPECT_EQ(ReadFile(csv_), "");
}

TEST_F(RunListingTest, PrefixWithoutSeparatorRunsPathsTogether) {
  WriteFile(tree_ / "b.txt", "");
  MakeDir(tree_ / "bdir");
  WriteFile(tree_ / "bdir/inside", "");
  WriteFile(tree_ / "c.txt", "");
  std::vector<std::string> lines = List({tree_ / "b", csv_, sfDir, ocAbs, true});
  std::sort(lines.begin(), lines.end());
  // The queued "…/bbdir/" does not exist and is skipped.
  EXPECT_EQ(lines, (std::vector<std::string>{tree_ / "bb.txt", tree_ / "bbdir"}));
}

TEST_F(RunListingTest, EmptyPrefixListsTheCurrentDirectoryWithRelativePaths) {
  MakeDir(tree_ / "sub");
  WriteFile(tree_ / "sub/x", "");
  const int cwd = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(chdir(tree_.prefix().c_str()), 0);
  RunListing({"", csv_, sfDir, ocAbs, true});
  ASSERT_EQ(fchdir(cwd), 0);
  close(cwd);
  EXPECT_EQ(Lines(ReadFile(csv_)), (std::vector<std::string>{"sub", "sub/x"}));
}

TEST_F(RunListingTest, LinkBackToAnAncestorIsListedButNotEntered) {
  MakeDir(tree_ / "a");
  WriteFile(tree_ / "a/f", "");
  MakeLink("..", tree_ / "a/up");
  MakeLink(".", tree_ / "a/here");
  MakeDir(tree_ / "b");
  MakeLink("../a", tree_ / "b/side");  // not an ancestor of b: followed
  std::vector<std::string> lines = List({tree_.prefix(), csv_, sfDir, ocAbs, true});
  std::sort(lines.begin(), lines.end());
  const std::string p = tree_.prefix();
  EXPECT_EQ(lines, (std::vector<std::string>{p + "a", p + "a/f", p + "a/here", p + "a/up", p + "b", p + "b/side",
                                             p + "b/side/f", p + "b/side/here", p + "b/side/up"}));
}

TEST_F(RunListingTest, LinkToADirectoryThatHoldsTheRootIsListedButNotEntered) {
  // The root is a folder with a sibling, inside folders up to "/".
  const std::string root = tree_ / "root/";
  MakeDir(root);
  MakeDir(root + "b");
  WriteFile(tree_ / "beside.txt", "");
  MakeDir(tree_ / "sibling");
  WriteFile(tree_ / "sibling/s.txt", "");
  MakeLink("/", root + "b/slash");
  MakeLink(tree_.prefix(), root + "b/parent");
  MakeLink("../../sibling", root + "b/side");  // holds nothing of the root: followed
  std::vector<std::string> lines = List({root, csv_, sfDir, ocAbs, true});
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{root + "b", root + "b/parent", root + "b/side", root + "b/side/s.txt",
                                             root + "b/slash"}));
}

TEST_F(RunListingTest, PathsLongerThanTheSystemLimitAreListed) {
  const std::string component(250, 'n');
  std::string relative;
  int fd = open(tree_.prefix().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  while (tree_.prefix().size() + relative.size() <= PATH_MAX + 500) {
    ASSERT_EQ(mkdirat(fd, component.c_str(), 0755), 0);
    const int next = openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    relative += component + "/";
  }
  const int file = openat(fd, "deep file", O_WRONLY | O_CREAT, 0644);
  close(file);
  close(fd);
  const std::vector<std::string> lines = List({tree_.prefix(), csv_, sfDir, ocAbs, true});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "\"" + tree_.prefix() + relative + "deep file\"");
  EXPECT_GT(lines.back().size(), static_cast<std::size_t>(PATH_MAX));
}

int ListWithUnreadableDirectory(const std::string& prefix) {
  // The closed directory has mode 0, so it is read-only too.
  RunListing({prefix + "tree/", prefix + "out/list.csv", sfDir | sfReadOnly, 0, true});
  std::vector<std::string> lines = Lines(ReadFile(prefix + "out/list.csv"));
  std::sort(lines.begin(), lines.end());
  return lines == std::vector<std::string>{"after", "closed", "open"} ? 0 : 1;
}

TEST(RunListing, DirectoryThatCannotBeReadKeepsItsLineAndLosesItsContents) {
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

TEST_F(RunListingTest, OutputThatCannotBeCreatedFailsBeforeAnyDirectoryIsRead) {
  struct TCase {
    std::string path;
    std::string message;
  };
  MakeDir(out_ / "a dir");
  const TCase cases[] = {
      {"", "ファイル  を作成できません"},
      {out_ / "a dir", "ファイル " + out_ / "a dir" + " を作成できません"},
      {out_ / "no/such/folder.csv", "ファイル " + out_ / "no/such/folder.csv" + " を作成できません"},
  };
  for (const TCase& c : cases) {
    try {
      RunListing({tree_.prefix(), c.path, kAllKinds, ocAll, true});
      ADD_FAILURE() << "no failure for '" << c.path << "'";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(RunListingTest, OutputHeldByAnotherRunIsLeftAlone) {
  WriteFile(csv_, "first run's listing\r\n");
  const int holder = open(csv_.c_str(), O_RDWR);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_THROW(RunListing({tree_.prefix(), csv_, 0, 0, false}), EFCreateError);
  EXPECT_EQ(ReadFile(csv_), "first run's listing\r\n");
  close(holder);
  WriteFile(tree_ / "x", "");
  EXPECT_EQ(List({tree_.prefix(), csv_, 0, 0, false}), std::vector<std::string>{"x"});
}

// Makes `prefix`ro.csv read-only and runs into it: 0 when the run fails and
// the file keeps its content.
int RunIntoReadOnlyFile(const std::string& prefix) {
  const std::string csv = prefix + "ro.csv";
  WriteFile(csv, "keep\r\n");
  if (chmod(csv.c_str(), 0464) != 0) return 2;  // others may write: the owner's bit decides
  try {
    RunListing({prefix, csv, kAllKinds, 0, false});
    return 1;
  } catch (const EFCreateError& e) {
    return std::string(e.what()) == "ファイル " + csv + " を作成できません" && ReadFile(csv) == "keep\r\n" ? 0 : 3;
  }
}

TEST_F(RunListingTest, ReadOnlyOutputStaysAsItIsForEveryUser) {
  // Whoever runs the tests (root in CI), then a user who is not root.
  EXPECT_EQ(RunIntoReadOnlyFile(tree_ / "own-"), 0);
  chmod(out_.prefix().c_str(), 0777);
  EXPECT_EQ(test::RunUnprivileged(RunIntoReadOnlyFile, out_ / "other-"), 0);
  // A file that only its group may not write is not read-only.
  WriteFile(csv_, "old");
  chmod(csv_.c_str(), 0644);
  EXPECT_EQ(List({tree_.prefix(), csv_, kAllKinds, 0, false}).size(), 1u);
}

TEST_F(RunListingTest, FileSizeLimitFailsTheWrite) {
  for (int i = 0; i < 40; ++i) WriteFile(tree_ / ("file" + std::to_string(i)), "");
  rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string failure;
  try {
    RunListing({tree_.prefix(), csv_, kAllKinds, 0, false});
  } catch (const EWriteError& e) {
    failure = e.what();
  }
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(failure, "ストリームへの書き込みエラー");
  EXPECT_EQ(ReadFile(csv_).size(), 100u);
}

TEST_F(RunListingTest, EveryThreadCountWritesTheSameFile) {
  // Tiny chunks: the lines come in more pieces than one gathered write takes.
  for (int i = 0; i < 3000; ++i) WriteFile(tree_ / ("file " + std::to_string(i)), std::to_string(i));
  MakeDir(tree_ / "sub");
  WriteFile(tree_ / "sub/inner", "");
  const TListingOptions options{tree_.prefix(), csv_, kAllKinds, ocAll, true};
  RunListing(options, {1, TListingTuning{}.ReadBytes, TListingTuning{}.ChunkEntries});
  const std::string one = ReadFile(csv_);
  ASSERT_EQ(Lines(one).size(), 3002u);
  RunListing(options, {4, 1024, 1});
  EXPECT_TRUE(ReadFile(csv_) == one);
  RunListing(options);
  EXPECT_TRUE(ReadFile(csv_) == one);
}

TEST_F(RunListingTest, TextThatCannotBeWrittenFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  WriteFile(tree_ / "x", "");
  try {
    RunListing({tree_.prefix(), "/dev/full", 0, 0, false});
    ADD_FAILURE() << "writing to /dev/full succeeded";
  } catch (const EWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "ストリームへの書き込みエラー");
  }
}

}  // namespace
}  // namespace kestrum
