#include "listing/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace kestrum {
namespace {

using test::Lines;
using test::MakeDir;
using test::MakeLink;
using test::TTempDir;
using test::WriteFile;

constexpr TSearchFilter kAllKinds = sfHide | sfSystem | sfDir | sfReadOnly;
constexpr std::int64_t kJst = 9 * 3600;

// splitmix64: the same trees from the same seed on every platform and library.
class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }

 private:
  std::uint64_t state_;
};

// The shapes a random tree is drawn with.
struct TShape {
  unsigned depth = 4;        // levels of directories below the root
  unsigned max_dirs = 3;     // subdirectories per directory, at most
  unsigned max_files = 6;    // files per directory, at most
  unsigned large = 1200;     // files of the one large directory
  bool links = true;         // links to files and directories, dangling, looping and leading out of the tree
  bool locked = true;        // directories that a user who is not root cannot read, search, or either
};

// A tree below `root` (ending in "/") that follows from `seed` alone, but for
// the directories' times. Returns the directories made below the root, each
// ending in "/".
std::vector<std::string> MakeRandomTree(const std::string& root, std::uint64_t seed, const TShape& shape) {
  TRandom rng(seed);
  std::vector<std::string> dirs;
  const auto name = [&rng](unsigned i) {
    static const char* const kForms[] = {"file_", "a b ", "q\"uote", "c,omma", ".hidden_", "表_", "\xff\xfe_", ""};
    return kForms[rng.Below(8)] + std::to_string(i) + (rng.Below(3) == 0 ? ".txt" : "");
  };
  const auto file = [&rng](const std::string& path) {
    WriteFile(path, std::string(rng.Below(200), 'x'));
    chmod(path.c_str(), rng.Below(5) == 0 ? 0444 : 0644);
    test::SetMTime(path, 631152000 + rng.Below(1000000000));
  };
  std::vector<std::string> pending{root};
  for (unsigned level = 0; level <= shape.depth && !pending.empty(); ++level) {
    std::vector<std::string> next;
    for (const std::string& dir : pending) {
      const unsigned files = rng.Below(shape.max_files + 1);
      for (unsigned i = 0; i < files; ++i) file(dir + name(i));
      if (rng.Below(8) == 0) mkfifo((dir + "fifo").c_str(), 0644);
      const unsigned subdirs = level < shape.depth ? rng.Below(shape.max_dirs + 1) : 0;
      for (unsigned i = 0; i < subdirs; ++i) {
        const std::string sub = dir + "d" + std::to_string(i) + (rng.Below(4) == 0 ? " ,\"x\"" : "") + "/";
        MakeDir(sub);
        next.push_back(sub);
        dirs.push_back(sub);
      }
    }
    pending = std::move(next);
  }
  // One large directory somewhere below the root.
  const std::string large = (dirs.empty() ? root : dirs[rng.Below(static_cast<unsigned>(dirs.size()))]) + "large/";
  MakeDir(large);
  dirs.push_back(large);
  for (unsigned i = 0; i < shape.large; ++i) file(large + name(i));
  if (shape.links) {
    for (unsigned i = 0; i < 12; ++i) {
      const std::string& at = dirs[rng.Below(static_cast<unsigned>(dirs.size()))];
      const std::string link = at + "link" + std::to_string(i);
      switch (rng.Below(8)) {
        case 0: MakeLink(".", link); break;                                      // itself
        case 1: MakeLink("..", link); break;                                     // its parent
        case 2: MakeLink(root + "..", link); break;                              // a directory that holds the root
        case 3: MakeLink("/", link); break;
        case 4: MakeLink("missing", link); break;                                // dangling
        case 5: MakeLink(link, link); break;                                     // a loop
        case 6: MakeLink(dirs[rng.Below(static_cast<unsigned>(dirs.size()))], link); break;  // anywhere in the tree
        default: MakeLink(root, link); break;                                    // the root
      }
    }
  }
  if (shape.locked) {
    for (unsigned i = 0; i < 3; ++i) {
      static const mode_t kLocks[] = {0, 0444, 0111};
      const std::string& dir = dirs[rng.Below(static_cast<unsigned>(dirs.size()))];
      chmod(dir.c_str(), kLocks[i]);
    }
  }
  return dirs;
}

// The first line where `got` and `want` differ, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
  const std::vector<std::string> a = Lines(got);
  const std::vector<std::string> b = Lines(want);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "(end)";
    const std::string y = i < b.size() ? b[i] : "(end)";
    if (x != y) return "line " + std::to_string(i + 1) + ": got " + x + ", want " + y;
  }
  return "no difference";
}

// Tunings that share the work out differently: several threads at once; tiny
// reads, so that one directory takes many; tiny chunks, so that every large
// read is cut up, the buffer refilled while chunks of the last read are listed.
const TListingTuning kTunings[] = {
    {2, TListingTuning{}.ReadBytes, TListingTuning{}.ChunkEntries},
    {4, 1024, 8},
    {3, 4096, 1},
    {1, 1024, 8},
    {0, TListingTuning{}.ReadBytes, TListingTuning{}.ChunkEntries},
};
constexpr TListingTuning kOneThread{1, TListingTuning{}.ReadBytes, TListingTuning{}.ChunkEntries};

// Options that read every fact, only the kinds, or only the names.
std::vector<TListingOptions> OptionsFor(const std::string& root) {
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
// the tree below `root`; else the number of the first that does not.
int SameBytesForEveryTuning(const std::string& root) {
  int which = 0;
  for (const TListingOptions& options : OptionsFor(root)) {
    const std::string one = Walk(options, kOneThread, kJst).Str();
    for (const TListingTuning& tuning : kTunings) {
      ++which;
      const std::string text = Walk(options, tuning, kJst).Str();
      if (text != one) {
        ADD_FAILURE() << "tuning " << which << ": " << FirstDifference(text, one);
        return which;
      }
    }
  }
  return 0;
}

constexpr std::uint64_t kSeeds[] = {1, 2, 3, 20240517, 0xdecafbad, 77777};

TEST(Walk, EveryTuningGivesTheBytesOfOneThread) {
  for (const std::uint64_t seed : kSeeds) {
    TTempDir tmp;
    MakeRandomTree(tmp.prefix(), seed, TShape{});
    EXPECT_EQ(SameBytesForEveryTuning(tmp.prefix()), 0) << "seed " << seed;
    // Root reads every directory: the large one's files are all there.
    EXPECT_GT(Lines(Walk({tmp.prefix(), "", kAllKinds, 0, true}, kOneThread, 0).Str()).size(), TShape{}.large);
  }
}

TEST(Walk, EveryTuningGivesTheBytesOfOneThreadToAUserWhoCannotReadEverything) {
  for (const std::uint64_t seed : kSeeds) {
    TTempDir tmp;
    MakeRandomTree(tmp.prefix(), seed, TShape{});
    EXPECT_EQ(test::RunUnprivileged(SameBytesForEveryTuning, tmp.prefix()), 0) << "seed " << seed;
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
    EXPECT_EQ(SameBytesForEveryTuning(tmp.prefix()), 0) << "seed " << c.seed;
  }
}

// Whether `some` is `whole` with some lines left out.
bool IsSubsequence(const std::vector<std::string>& some, const std::vector<std::string>& whole) {
  std::size_t at = 0;
  for (const std::string& line : some) {
    while (at < whole.size() && whole[at] != line) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

TEST(Walk, EntriesDeletedWhileTheWalkRuns) {
  // What the walk sees of a deletion depends on when it comes, so this test
  // asserts only what holds whatever the timing: every line is one of the
  // listing of the tree before, in its order, and no line of the listing
  // after is missing; once the deletions are over, the threads' listing
  // equals one thread's. No time column: a directory's time changes as
  // entries leave it.
  for (const std::uint64_t seed : kSeeds) {
    TTempDir tmp;
    const TShape shape{5, 4, 6, 3000, false, false};
    const std::vector<std::string> dirs = MakeRandomTree(tmp.prefix(), seed, shape);
    const TListingOptions options{tmp.prefix(), "", kAllKinds, ocAbs | ocSize | ocAttr, true};
    const std::vector<std::string> before = Lines(Walk(options, kOneThread, 0).Str());

    // Some directories below the first level, but not the large one or those
    // that hold it, and about every other file of the large one.
    TRandom rng(seed);
    const std::string large = dirs.back();
    std::vector<std::string> doomed;
    for (const std::string& dir : dirs) {
      const auto depth = std::count(dir.begin() + static_cast<std::ptrdiff_t>(tmp.prefix().size()), dir.end(), '/');
      if (depth >= 2 && !large.starts_with(dir) && rng.Below(3) == 0) doomed.push_back(dir);
    }
    std::thread remover([&] {
      std::vector<std::string> names;
      if (DIR* d = opendir(large.c_str())) {
        while (const dirent* e = readdir(d)) names.emplace_back(e->d_name);
        closedir(d);
      }
      for (const std::string& name : names) {
        if (name != "." && name != ".." && rng.Below(2) == 0) unlink((large + name).c_str());
      }
      for (const std::string& dir : doomed) test::RemoveTree(dir);
    });
    const std::vector<std::string> during = Lines(Walk(options, {4, 4096, 16}, 0).Str());
    remover.join();

    const std::vector<std::string> after = Lines(Walk(options, kOneThread, 0).Str());
    EXPECT_LT(after.size(), before.size()) << "seed " << seed;
    EXPECT_TRUE(IsSubsequence(during, before)) << "seed " << seed;
    EXPECT_TRUE(IsSubsequence(after, during)) << "seed " << seed;
    EXPECT_EQ(Lines(Walk(options, {4, 4096, 16}, 0).Str()), after) << "seed " << seed;
  }
}

TEST(Walk, PiecesStayValidWhenTheTextMoves) {
  TTempDir tmp;
  MakeRandomTree(tmp.prefix(), 5, TShape{});
  TWalkText text = Walk({tmp.prefix(), "", kAllKinds, ocAll, true}, {3, 1024, 4}, kJst);
  const std::string before = text.Str();
  std::size_t total = 0;
  for (const std::string_view piece : text.Pieces()) total += piece.size();
  EXPECT_EQ(total, before.size());
  const TWalkText moved = std::move(text);
  EXPECT_EQ(moved.Str(), before);
}

}  // namespace
}  // namespace kestrum
