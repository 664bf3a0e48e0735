/*
 * Gives the POSIX hooks of the random tree. It provides six seeds and name forms with spaces,
 * quotes, commas, a leading dot and Japanese text. One file in five is made read-only, and a
 * directory gets a FIFO one time in eight. When the shape asks for them, twelve links of eight
 * kinds are added, and three directories are locked. All draws go through the caller's TRandom, so
 * the tree still follows from the seed.
 */
#include <sys/stat.h>

#include "random_tree.h"
#include "test_support.h"

namespace kestrum::test {

const std::vector<std::uint64_t>& TreeSeeds() {
  static const std::vector<std::uint64_t> seeds = {1, 2, 3, 20240517, 0xdecafbad, 77777};
  return seeds;
}

const std::vector<std::string>& NameForms() {
  static const std::vector<std::string> forms = {"file_", "a b ", "q\"uote", "c,omma", ".hidden_", "表_", "\xff\xfe_", ""};
  return forms;
}

const std::string& DirectoryNameTail() {
  static const std::string tail = " ,\"x\"";
  return tail;
}

// One file in five is 0444, the rest 0644.
void MarkFile(const std::string& path, TRandom& rng) { chmod(path.c_str(), rng.Below(5) == 0 ? 0444 : 0644); }

void AddSpecialEntries(const std::string& dir, TRandom& rng) {
  if (rng.Below(8) == 0) mkfifo((dir + "fifo").c_str(), 0644);
}

void AddLinksAndLocks(const std::string& root, const std::vector<std::string>& dirs, const TShape& shape,
                      TRandom& rng) {
  if (shape.links) {
    for (unsigned i = 0; i < 12; ++i) {
      // Below takes a remainder, so dirs must not be empty; MakeRandomTree always adds its large
      // directory first.
      const std::string& at = dirs[rng.Below(static_cast<unsigned>(dirs.size()))];
      const std::string link = at + "link" + std::to_string(i);
      // Each link draws its kind from eight cases; case 6 draws a second directory as its target.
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
      // Indexed by i, not drawn: each tree gets one directory with no access, one that can only be
      // read and one that can only be searched. The same directory may be drawn again, and then
      // its last mode stays.
      static const mode_t kLocks[] = {0, 0444, 0111};
      const std::string& dir = dirs[rng.Below(static_cast<unsigned>(dirs.size()))];
      chmod(dir.c_str(), kLocks[i]);
    }
  }
}

}  // namespace kestrum::test
