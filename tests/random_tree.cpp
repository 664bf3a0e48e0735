/*
 * Builds a random tree breadth first. Each level's directories get files, special entries and
 * subdirectories, and the subdirectories become the next level. All draws come from one TRandom in
 * a fixed order, so a seed gives the same tree, apart from directory times. Changing the order of
 * the draws changes the tree for every seed. The platform hooks supply the names, the file marks,
 * the special entries, the links and the locks.
 */
#include "random_tree.h"

#include "platform/directory.h"
#include "test_support.h"

namespace kestrum::test {

std::vector<std::string> MakeRandomTree(const std::string& root, std::uint64_t seed, const TShape& shape) {
  TRandom rng(seed);
  std::vector<std::string> dirs;
  const std::vector<std::string>& forms = NameForms();
  const auto name = [&](unsigned i) {
    // A name is a drawn form plus the index, with ".txt" added one time in three.
    return forms[rng.Below(static_cast<unsigned>(forms.size()))] + std::to_string(i) + (rng.Below(3) == 0 ? ".txt" : "");
  };
  const auto file = [&rng](const std::string& path) {
    WriteFile(path, std::string(rng.Below(200), 'x'));
    SetMTime(path, 631152000 + rng.Below(1000000000));
    MarkFile(path, rng);
  };
  std::vector<std::string> pending{root};
  // Files go into depth + 1 levels and subdirectories only into the first depth. The loop also
  // ends early when no subdirectory was drawn.
  for (unsigned level = 0; level <= shape.depth && !pending.empty(); ++level) {
    std::vector<std::string> next;
    for (const std::string& dir : pending) {
      const unsigned files = rng.Below(shape.max_files + 1);
      for (unsigned i = 0; i < files; ++i) file(dir + name(i));
      AddSpecialEntries(dir, rng);
      const unsigned subdirs = level < shape.depth ? rng.Below(shape.max_dirs + 1) : 0;
      for (unsigned i = 0; i < subdirs; ++i) {
        const std::string sub =
            dir + "d" + std::to_string(i) + (rng.Below(4) == 0 ? DirectoryNameTail() : "") + platform::kPathSeparator;
        MakeDir(sub);
        next.push_back(sub);
        dirs.push_back(sub);
      }
    }
    pending = std::move(next);
  }
  // One large directory somewhere below the root.
  const std::string large =
      (dirs.empty() ? root : dirs[rng.Below(static_cast<unsigned>(dirs.size()))]) + "large" + platform::kPathSeparator;
  MakeDir(large);
  dirs.push_back(large);
  for (unsigned i = 0; i < shape.large; ++i) file(large + name(i));
  AddLinksAndLocks(root, dirs, shape, rng);
  return dirs;
}

}  // namespace kestrum::test
