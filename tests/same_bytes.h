// The walk's bytes under every way of sharing its work out, and while its
// tree loses entries, for the walk's tests and the directory tests that run
// them as another user or through a slow file system. Header-only:
// the support library does not link the listing engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "listing/walk.h"
#include "listing_support.h"
#include "platform/directory.h"
#include "random_tree.h"
#include "test_support.h"

namespace kestrum::test {

// One thread with the default reads and chunks, never more: the bytes the
// others must give.
inline constexpr TListingTuning kOneThread{1, TListingTuning{}.ReadBytes, TListingTuning{}.ChunkEntries,
                                           TListingTuning{}.HeldBytes, 1};

// Tunings that share the work out differently: several threads at once; tiny
// reads, so that one directory takes many; tiny chunks, so that every large
// read is cut up, the buffer refilled while chunks of the last read are
// listed; no room for lines read ahead, so that only the front of the
// listing reads on and every reader waits for the writer; room for more
// threads than it starts with.
inline const TListingTuning kTunings[] = {
    {2, TListingTuning{}.ReadBytes, TListingTuning{}.ChunkEntries, TListingTuning{}.HeldBytes, 2},
    {4, 1024, 8, TListingTuning{}.HeldBytes, 4},
    {3, 4096, 1, 0, 3},
    {1, 1024, 8, 1, 1},
    {4, 1024, 2, 4096, 4},
    {0, TListingTuning{}.ReadBytes, TListingTuning{}.ChunkEntries, TListingTuning{}.HeldBytes, 0},
};

// The first line where `got` and `want` differ, for a readable failure.
inline std::string FirstDifference(const std::string& got, const std::string& want) {
  const std::vector<std::string> a = Lines(got);
  const std::vector<std::string> b = Lines(want);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "(end)";
    const std::string y = i < b.size() ? b[i] : "(end)";
    if (x != y) return "line " + std::to_string(i + 1) + ": got " + x + ", want " + y;
  }
  return "no difference";
}

// Options that read every fact, only the kinds, or only the names.
inline std::vector<TListingOptions> OptionsFor(const std::string& root) {
  return {
      {root, "", kAllKinds, ocAll, true},
      {root, "", sfHide | sfDir, ocAbs, true},
      {root, "", kAllKinds, ocAbs, true},
      {root, "", sfHide | sfSystem | sfReadOnly, 0, true},
      {root, "", 0, ocAbs | ocSize, true},
      {root, "", kAllKinds, ocAbs, false},
      {root, "", sfSystem, ocTime, false},
  };
}

// 0 when every tuning gives the bytes of one thread for every option set on
// the tree below `root` (times at `utc_offset`); else the number of the first
// that does not.
inline int SameBytesForEveryTuning(const std::string& root, std::int64_t utc_offset) {
  int which = 0;
  for (const TListingOptions& options : OptionsFor(root)) {
    const std::string one = WalkText(options, kOneThread, utc_offset);
    for (const TListingTuning& tuning : kTunings) {
      ++which;
      const std::string text = WalkText(options, tuning, utc_offset);
      if (text != one) {
        ADD_FAILURE() << "tuning " << which << ": " << FirstDifference(text, one);
        return which;
      }
    }
  }
  return 0;
}

// Whether `some` is `whole` with some lines left out.
inline bool IsSubsequence(const std::vector<std::string>& some, const std::vector<std::string>& whole) {
  std::size_t at = 0;
  for (const std::string& line : some) {
    while (at < whole.size() && whole[at] != line) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

// Makes a random tree from `seed` at `source` and walks it at `walked` (the
// same folder, or a mount of it) while another thread deletes entries of it.
// What the walk sees of a deletion depends on when it comes, so this checks
// only what holds whatever the timing: every line is one of the listing of
// the tree before, in its order, and no line of the listing after is
// missing; once the deletions are over, the threads' listing equals one
// thread's. No time column: a directory's time changes as entries leave it.
inline void DeleteWhileWalking(const std::string& source, const std::string& walked, std::uint64_t seed) {
  const TShape shape{5, 4, 6, 3000, false, false};
  const std::vector<std::string> dirs = MakeRandomTree(source, seed, shape);
  // No attributes either: deleting a read-only file on Windows takes
  // clearing its attribute first.
  const TListingOptions options{walked, "", kAllKinds, ocAbs | ocSize, true};
  const std::vector<std::string> before = Lines(WalkText(options, kOneThread, 0));

  // Some directories below the first level, but not the large one or those
  // that hold it, and about every other file of the large one.
  TRandom rng(seed);
  const std::string large = dirs.back();
  std::vector<std::string> doomed;
  for (const std::string& dir : dirs) {
    const auto depth = std::count(dir.begin() + static_cast<std::ptrdiff_t>(source.size()), dir.end(),
                                  platform::kPathSeparator);
    if (depth >= 2 && !large.starts_with(dir) && rng.Below(3) == 0) doomed.push_back(dir);
  }
  std::thread remover([&] {
    for (const std::string& name : EntryNames(large)) {
      if (rng.Below(2) == 0) RemoveFile(large + name);
    }
    for (const std::string& dir : doomed) RemoveTree(dir);
  });
  const std::vector<std::string> during = Lines(WalkText(options, {4, 4096, 16}, 0));
  remover.join();

  const std::vector<std::string> after = Lines(WalkText(options, kOneThread, 0));
  EXPECT_LT(after.size(), before.size()) << "seed " << seed;
  EXPECT_TRUE(IsSubsequence(during, before)) << "seed " << seed;
  EXPECT_TRUE(IsSubsequence(after, during)) << "seed " << seed;
  EXPECT_EQ(Lines(WalkText(options, {4, 4096, 16}, 0)), after) << "seed " << seed;
}

}  // namespace kestrum::test
