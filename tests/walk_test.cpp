#include "listing/walk.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "listing_support.h"
#include "platform/directory.h"
#include "random_tree.h"
#include "same_bytes.h"
#include "test_support.h"

namespace kestrum {
namespace {

using test::kAllKinds;
using test::Lines;
using test::WalkText;
using test::TTempDir;

constexpr std::int64_t kJst = 9 * 3600;

using test::MakeRandomTree;
using test::TRandom;
using test::TShape;
using test::kOneThread;
using test::SameBytesForEveryTuning;

// No locked directories: whoever runs the tests reads the whole tree (a
// user who cannot is DirectoryWalk's, as another user).
TEST(Walk, EveryTuningGivesTheBytesOfOneThread) {
  constexpr TShape kShape{.locked = false};
  for (const std::uint64_t seed : test::TreeSeeds()) {
    TTempDir tmp;
    MakeRandomTree(tmp.prefix(), seed, kShape);
    EXPECT_EQ(SameBytesForEveryTuning(tmp.prefix(), kJst), 0) << "seed " << seed;
    // The large directory's files are all there.
    EXPECT_GT(Lines(WalkText({tmp.prefix(), "", kAllKinds, 0, true}, kOneThread, 0)).size(), kShape.large);
  }
}

TEST(Walk, ManySmallDirectoriesAndOneHugeOne) {
  const struct {
    std::uint64_t seed;
    TShape shape;
  } cases[] = {
      {11, {5, 7, 2, 40, false, false}},     // several hundred small directories
      {12, {1, 1, 0, 5000, false, false}},   // one directory of 5000 files
  };
  for (const auto& c : cases) {
    TTempDir tmp;
    MakeRandomTree(tmp.prefix(), c.seed, c.shape);
    EXPECT_EQ(SameBytesForEveryTuning(tmp.prefix(), kJst), 0) << "seed " << c.seed;
  }
}

TEST(Walk, EntriesDeletedWhileTheWalkRuns) {
  for (const std::uint64_t seed : test::TreeSeeds()) {
    TTempDir tmp;
    test::DeleteWhileWalking(tmp.prefix(), tmp.prefix(), seed);
  }
}

// The first write creates a file in a directory that only a later level
// holds: a walk that writes its lines as it goes reads that directory after
// the write and lists the file, whatever its threads do, since no directory
// is started while the lines already taken wait for the writer beyond the
// room they have.
TEST(Walk, LinesAreWrittenAsTheWalkGoes) {
  TTempDir tmp;
  MakeRandomTree(tmp.prefix(), 7, TShape{2, 3, 2, 50, false, false});
  test::MakeDir(tmp / "zz");
  test::MakeDir(tmp / "zz/later");
  for (const TListingTuning& tuning : {TListingTuning{1, 4096, 8, 1, 1}, TListingTuning{4, 4096, 8, 1, 8}}) {
    test::RemoveTree(tmp / "zz/later");
    test::MakeDir(tmp / "zz/later");
    int writes = 0;
    std::string text;
    Walk({tmp.prefix(), "", kAllKinds, ocAbs, true}, tuning, 0, [&](std::span<const std::string_view> pieces) {
      if (writes++ == 0) test::WriteFile(tmp / "zz/later/written.txt", "");
      for (const std::string_view piece : pieces) text.append(piece);
    });
    EXPECT_GT(writes, 1);
    EXPECT_NE(text.find(tmp / "zz/later/written.txt\r\n"), std::string::npos) << tuning.Threads << " threads";
  }
}

// A failure of the sink ends the walk: it is not called again, and Walk
// throws the failure.
TEST(Walk, AFailingSinkEndsTheWalk) {
  TTempDir tmp;
  MakeRandomTree(tmp.prefix(), 8, TShape{});
  for (const TListingTuning& tuning : {kOneThread, TListingTuning{4, 1024, 8, 0, 4}}) {
    int writes = 0;
    const std::string failure = test::FailureOf([&] {
      Walk({tmp.prefix(), "", kAllKinds, ocAll, true}, tuning, 0, [&](std::span<const std::string_view>) {
        ++writes;
        throw std::runtime_error("disk full");
      });
    });
    EXPECT_EQ(failure, "disk full");
    EXPECT_EQ(writes, 1);
  }
}

}  // namespace
}  // namespace kestrum
