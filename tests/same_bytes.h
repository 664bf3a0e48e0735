// The walk's bytes under every way of sharing its work out, for the walk's
// tests and the directory tests that run them as another user. Header-only:
// the support library does not link the listing engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listing/walk.h"
#include "listing_support.h"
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

}  // namespace kestrum::test
