// Random trees for the walk's tests: the same tree from the same seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "random.h"

namespace kestrum::test {

// The shapes a random tree is drawn with.
struct TShape {
  unsigned depth = 4;        // levels of directories below the root
  unsigned max_dirs = 3;     // subdirectories per directory, at most
  unsigned max_files = 6;    // files per directory, at most
  unsigned large = 1200;     // files of the one large directory
  bool links = true;         // links to files and directories, dangling, looping and leading out of the tree (POSIX)
  bool locked = true;        // directories that a user who is not root cannot read, search, or either (POSIX)
};

// A tree below `root` (ending in the separator) that follows from `seed`
// alone, but for the directories' times: names with spaces, commas, quotes
// (where allowed), Japanese and leading dots; files of every kind the
// platform has. Returns the directories made below the root, each ending in
// the separator.
std::vector<std::string> MakeRandomTree(const std::string& root, std::uint64_t seed, const TShape& shape);

// The platform's part of a random tree (random_tree_<platform>.cpp).

// The seeds of the walk's tests: six where trees and threads are cheap, two
// under Wine, where each file made and each wait between threads is a round
// trip to its server.
const std::vector<std::uint64_t>& TreeSeeds();
// Names that a file's name is drawn from: a form, then a number.
const std::vector<std::string>& NameForms();
// What may follow "d" and a number in a directory's name.
const std::string& DirectoryNameTail();
// Gives the new file `path` one of the platform's kinds, or none.
void MarkFile(const std::string& path, TRandom& rng);
// Adds entries that are neither files nor directories to `dir`, or none.
void AddSpecialEntries(const std::string& dir, TRandom& rng);
// Adds links (where `shape` asks and the platform has them) and locks
// directories (likewise).
void AddLinksAndLocks(const std::string& root, const std::vector<std::string>& dirs, const TShape& shape,
                      TRandom& rng);

}  // namespace kestrum::test
