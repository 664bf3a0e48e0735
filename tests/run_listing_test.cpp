/*
 * Tests RunListing end to end on temporary trees: the order of entries, how the root prefix joins
 * to names, what is left in the output file when the root cannot be read or the run is stopped,
 * the failure for an output that cannot be created, identical bytes under every thread tuning, and
 * the progress count. Each test builds its tree under tree_ and checks what List returns or what
 * ReadFile finds in csv_. LevelOrder works out the expected order on its own, with the same
 * enumeration helpers the tests use.
 */
#include "listing/run_listing.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "listing/errors.h"
#include "listing/directory_hook.h"
#include "listing/progress.h"
#include "listing_support.h"
#include "platform/directory.h"
#include "test_support.h"

namespace kestrum {
namespace {

using platform::kPathSeparator;
using test::kAllKinds;
using test::Lines;
using test::List;
using test::MakeDir;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// Full paths of every entry below `root`, level by level, in enumeration order.
std::vector<std::string> LevelOrder(const std::string& root) {
  std::vector<std::string> paths;
  // A queue: taking from the front and appending subdirectories at the back lists every entry of
  // one depth before any deeper one.
  std::deque<std::string> pending{root};
  while (!pending.empty()) {
    const std::string dir = pending.front();
    pending.pop_front();
    for (const std::string& name : test::EntryNames(dir)) {
      paths.push_back(dir + name);
      // The separator is appended so that the queued prefix joins to names by plain concatenation,
      // as dir + name does above.
      if (test::IsDirectory(dir + name)) pending.push_back(dir + name + kPathSeparator);
    }
  }
  return paths;
}

class RunListingTest : public test::TListingTest {
 protected:
  // Seven entries at three depths: the root holds A, b.txt and C; A holds d.txt and F; C holds
  // e.txt; F holds g.txt. Only b.txt has content.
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
  // All seven entries were found, so the helper walked the whole tree.
  ASSERT_EQ(expected.size(), 7u);
  EXPECT_EQ(List({tree_.prefix(), csv_, sfDir, ocAbs, true}), expected);

  std::vector<std::string> root_only;
  for (const std::string& name : test::EntryNames(tree_.prefix())) root_only.push_back(tree_.prefix() + name);
  // With descending off, only the root's own entries are listed, in the same enumeration order.
  EXPECT_EQ(List({tree_.prefix(), csv_, sfDir, ocAbs, false}), root_only);
}

TEST_F(RunListingTest, BareNamesRepeatAcrossDirectories) {
  MakeDir(tree_ / "x");
  WriteFile(tree_ / "same", "");
  WriteFile(tree_ / "x/same", "");
  // Without ocAbs only bare names are written, so same and x/same both give "same". Filter 0
  // leaves out directories, so x itself is absent.
  EXPECT_EQ(List({tree_.prefix(), csv_, 0, 0, true}), (std::vector<std::string>{"same", "same"}));
}

TEST_F(RunListingTest, OutputFileInsideTheTreeIsListedEmpty) {
  WriteFile(tree_ / "old.csv", "previous content that is bigger than zero");
  // The output file is truncated before the walk reads the root, so old.csv is listed with size 0
  // rather than its earlier length.
  EXPECT_EQ(List({tree_.prefix(), tree_ / "old.csv", 0, ocSize, false}), std::vector<std::string>{"old.csv,0"});
}

// A root that cannot be read is no empty listing: the run fails with the
// system's reason, and the file it created is left empty.
TEST_F(RunListingTest, RootThatCannotBeReadFailsTheRunAndLeavesAnEmptiedFile) {
  WriteFile(tree_ / "file", "");
  // A missing directory, a regular file used as a directory, and a prefix whose folder part is
  // missing.
  for (const std::string& root : {tree_ / "missing/", tree_ / "file/", tree_ / "missing/abc"}) {
    WriteFile(csv_, "old listing\r\n");
    platform::TDirectory dir;
    ASSERT_FALSE(dir.Open(root)) << root;
    // The reason comes from the platform's own failed Open of the same root, so the check holds
    // whatever error the system reports.
    const std::string expected = "ディレクトリ " + root + " を読めません: " + platform::ReasonOf(dir.Error());
    EXPECT_EQ(test::FailureOf([&] { RunListing({root, csv_, kAllKinds, ocAll, true}); }), expected);
    EXPECT_EQ(ReadFile(csv_), "") << root;
  }
}

TEST_F(RunListingTest, RootPrefixThatSelectsNoNameGivesAnEmptyFile) {
  WriteFile(tree_ / "b.txt", "");
  WriteFile(csv_, "old listing\r\n");
  // tree_/zzz is a folder plus a name prefix that matches no entry: there is no failure (the empty
  // message), only an empty file.
  EXPECT_EQ(test::FailureOf([&] { RunListing({tree_ / "zzz", csv_, kAllKinds, ocAll, true}); }), "");
  EXPECT_EQ(ReadFile(csv_), "");
}

TEST_F(RunListingTest, PrefixWithoutSeparatorRunsPathsTogether) {
  WriteFile(tree_ / "b.txt", "");
  MakeDir(tree_ / "bdir");
  WriteFile(tree_ / "bdir/inside", "");
  WriteFile(tree_ / "c.txt", "");
  // The prefix tree_/b is joined to names directly: b.txt gives …bb.txt and bdir gives …bbdir.
  std::vector<std::string> lines = List({tree_ / "b", csv_, sfDir, ocAbs, true});
  // Sorted, because enumeration order is not alphabetical.
  std::sort(lines.begin(), lines.end());
  // The queued "…bbdir" and separator does not exist and is skipped.
  EXPECT_EQ(lines, (std::vector<std::string>{tree_ / "bb.txt", tree_ / "bbdir"}));
}

TEST_F(RunListingTest, EmptyPrefixListsTheCurrentDirectoryWithRelativePaths) {
  MakeDir(tree_ / "sub");
  WriteFile(tree_ / "sub/x", "");
  const std::filesystem::path cwd = std::filesystem::current_path();
  // The empty prefix resolves against the working directory, so the test moves it into the tree
  // and restores it before checking.
  std::filesystem::current_path(tree_.prefix());
  RunListing({"", csv_, sfDir, ocAbs, true});
  std::filesystem::current_path(cwd);
  // Paths are relative: "sub", then sub, a separator and "x".
  EXPECT_EQ(Lines(ReadFile(csv_)), (std::vector<std::string>{"sub", std::string("sub") + kPathSeparator + "x"}));
}

TEST_F(RunListingTest, OutputThatCannotBeCreatedFailsBeforeAnyDirectoryIsRead) {
  struct TCase {
    std::string path;
    std::string message;
  };
  MakeDir(out_ / "a dir");
  // The path sits between the two fixed parts of each message, so the empty path gives two spaces
  // in a row.
  const TCase cases[] = {
      {"", "ファイル  を作成できません"},
      {out_ / "a dir", "ファイル " + out_ / "a dir" + " を作成できません"},
      {out_ / "no/such/folder.csv", "ファイル " + out_ / "no/such/folder.csv" + " を作成できません"},
  };
  for (const TCase& c : cases) {
    try {
      RunListing({tree_.prefix(), c.path, kAllKinds, ocAll, true});
      // Reached only if RunListing returned without throwing.
      ADD_FAILURE() << "no failure for '" << c.path << "'";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(RunListingTest, EveryThreadCountWritesTheSameFile) {
  // Tiny chunks: the lines come in more pieces than one gathered write takes.
  for (int i = 0; i < 3000; ++i) WriteFile(tree_ / ("file " + std::to_string(i)), std::to_string(i));
  MakeDir(tree_ / "sub");
  WriteFile(tree_ / "sub/inner", "");
  const TListingOptions options{tree_.prefix(), csv_, kAllKinds, ocAll, true};
  // The reference output: one thread with the default read and chunk sizes.
  RunListing(options, {1, TListingTuning{}.ReadBytes, TListingTuning{}.ChunkEntries});
  const std::string one = ReadFile(csv_);
  // 3002 lines: the 3000 files, sub and sub/inner.
  ASSERT_EQ(Lines(one).size(), 3002u);
  // Four threads, 1024-byte reads and one entry per chunk.
  RunListing(options, {4, 1024, 1});
  EXPECT_TRUE(ReadFile(csv_) == one);
  RunListing(options);
  EXPECT_TRUE(ReadFile(csv_) == one);
}

// A run stopped after lines reached its file: it is emptied, so that no part
// of a listing passes for the whole. The walk is held as it starts the
// second directory until the first lines are in the file.
TEST_F(RunListingTest, StoppedRunLeavesAnEmptyFile) {
  MakeExampleTree();
  TListingProgress progress;
  // The hook runs as each directory starts. The root passes through; at the next directory it
  // waits until the file has bytes, then stops the run.
  SetDirectoryHook([&](const std::string& prefix) {
    if (prefix == tree_.prefix()) return;
    while (std::filesystem::file_size(csv_) == 0) std::this_thread::yield();
    progress.Stop();
  });
  bool stopped = false;
  try {
    RunListing({tree_.prefix(), csv_, kAllKinds, ocAbs, true}, TListingTuning{}, &progress);
  } catch (const EStopped&) {
    stopped = true;
  }
  SetDirectoryHook(nullptr);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(ReadFile(csv_), "");
  // At least the root's three entries were counted before the stop.
  EXPECT_GE(progress.Entries(), 3u);
}

TEST_F(RunListingTest, ProgressCountsTheLinesTaken) {
  MakeExampleTree();
  TListingProgress progress;
  RunListing({tree_.prefix(), csv_, kAllKinds, ocAbs, true}, TListingTuning{}, &progress);
  EXPECT_EQ(progress.Entries(), 7u);
  // rfind at position 0 is a starts-with test: the last directory reported lies below the root.
  EXPECT_EQ(progress.Directory().rfind(tree_.prefix(), 0), 0u);
  // Entries that the filter keeps out are not counted.
  RunListing({tree_.prefix(), csv_, 0, ocAbs, true}, TListingTuning{}, &progress);
  // Filter 0 drops A, C and F, leaving the four files. The count is 4 rather than 11, so it starts
  // again with each run.
  EXPECT_EQ(progress.Entries(), 4u);
}

}  // namespace
}  // namespace kestrum
