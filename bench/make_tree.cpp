// Builds the data sets of the listing benchmark under DIR:
//
//   DIR/tree  a nested tree of about 300,000 entries: 20 directories, each
//             with 20, each of those with 8 (3,200 leaves of 92 entries and
//             5 files in every directory above them), plus DIR/tree/targets
//             that the leaves' directory links point into.
//   DIR/flat  one directory of 200,000 files.
//
// and, when asked for with --sets:
//
//   DIR/server   a department file server's share of 14,443 entries: 1,110
//                directories, ten in each directory over three levels (1,000
//                leaves of 12 files and a link to one of them; 3 files
//                beside the subdirectories above), listed through latency_fs.
//   DIR/scale1m  1,000,525 entries: 25 directories, each with 20, each of
//                those with 20 (10,000 leaves of 98 files and a link).
//   DIR/scale3m  3,001,575 entries: the same with 75 at the top (30,000
//                leaves), so the leaves are as many per entry as in scale1m.
//   DIR/deep     a chain of 8,000 nested directories, each named aaaaaaaaaa,
//                with one file in each (16,000 entries): the deepest paths
//                are some 88,000 bytes long, far past PATH_MAX, so the chain
//                is made level by level with mkdirat and openat on the
//                level above, never by its path.
//   DIR/links    16 nested directories, each named next; the root and every
//                one of them but the last hold the next one, two relative
//                links to it (l1 and l2 -> next) and a file, the last a file
//                only (65 entries): a walk that enters every link to a
//                directory meets the deepest one 3^16 times.
//
// The server and scale sets link only to files, so every tool lists as many
// entries whether it follows links or not. The scale sets' names have ' where
// the others have ": the Windows program lists scale1m under Wine, and a
// Windows name holds no ".
// Names mix plain ASCII with spaces, commas, double quotes, Japanese (UTF-8),
// dot-files and long names of up to 255 bytes. Sizes reach 20 GiB but every
// file is sparse (ftruncate), so the sets take almost no disk. Some files are
// read-only (0444). Links point to sibling files, to directories under
// targets/ (which hold no links, so following links never loops and adds a
// bounded number of entries) and to nothing. Everything but the directories'
// own times follows from the seed alone.
//
// usage: make_tree DIR [SEED] [--sets tree,flat,server,scale1m,scale3m,deep,links]
//   (default: tree,flat; each set has a seed of its own derived from SEED)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "random.h"

namespace {

constexpr unsigned kFanOut[] = {20, 20, 8};
constexpr unsigned kLeafEntries = 92;
constexpr unsigned kUpperFiles = 5;  // files in each directory above the leaves
constexpr unsigned kTargets = 16;
constexpr unsigned kTargetFiles = 6;
constexpr unsigned kDirLinkEvery = 8;  // one leaf in this many links to a target
constexpr unsigned kFileLinks = 4;     // links to sibling files in each leaf
constexpr unsigned kFlatFiles = 200000;
constexpr std::size_t kNameMax = 255;
constexpr unsigned kDeepLevels = 8000;
constexpr char kDeepName[] = "aaaaaaaaaa";
constexpr unsigned kLinkLevels = 16;

// The sets asked for with --sets: directories of `fan_out` at each level,
// `upper_files` files beside the subdirectories above the leaves, and
// `leaf_files` files and one link to one of them in every leaf; names that
// Windows allows when `windows_names`.
struct TNestedShape {
  const char* name;
  std::vector<unsigned> fan_out;
  unsigned upper_files;
  unsigned leaf_files;
  bool windows_names;
};
const TNestedShape kNestedSets[] = {
    {"server", {10, 10, 10}, 3, 12, false},
    {"scale1m", {25, 20, 20}, 0, 98, true},
    {"scale3m", {75, 20, 20}, 0, 98, true},
};

// `name` with ' for each ", when `windows_names`.
std::string ForShape(std::string name, const TNestedShape& shape) {
  if (shape.windows_names) {
    for (char& c : name) {
      if (c == '"') c = '\'';
    }
  }
  return name;
}

using kestrum::test::TRandom;

// Throws for the failed `op` on `name`, with errno as the call left it.
[[noreturn]] void Fail(const char* op, const std::string& name) {
  const int error = errno;
  throw std::system_error(error, std::generic_category(), std::string(op) + " " + name);
}

template <typename T>
const T& Pick(TRandom& rng, const std::vector<T>& from) {
  return from[static_cast<std::size_t>(rng.Below64(from.size()))];
}

struct TCounts {
  unsigned long dirs = 0;
  unsigned long files = 0;
  unsigned long links = 0;
  unsigned long dangling = 0;
  unsigned long dir_links = 0;
  unsigned long Entries() const { return dirs + files + links; }
};

class TGenerator {
 public:
  explicit TGenerator(std::uint64_t seed) : rng_(seed) {}

  const TCounts& counts() const { return counts_; }

  // A fresh directory `name` in `parent`; returns its descriptor.
  int MakeDir(int parent, const std::string& name) {
    if (::mkdirat(parent, name.c_str(), 0755) != 0) Fail("mkdir", name);
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("open", name);
    ++counts_.dirs;
    return fd;
  }

  // A sparse file with a drawn size, mode and modification time.
  void MakeFile(int dir, const std::string& name) {
    const unsigned r = rng_.Percent();
    std::uint64_t size = 0;
    if (r >= 40 && r < 90) {
      size = rng_.Below64(std::uint64_t{1} << 20);
    } else if (r >= 90 && r < 99) {
      size = rng_.Below64(std::uint64_t{4} << 30);
    } else if (r >= 99) {
      size = rng_.Below64((std::uint64_t{20} << 30) + 1);
    }
    const mode_t mode = rng_.Percent() < 12 ? 0444 : 0644;
    // 1990-01-01 up to 2026-01-01, UTC.
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(631152000 + rng_.Below64(1136073600)), static_cast<long>(rng_.Below64(1000000000))}};
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) Fail("create", name);
    if (size != 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) Fail("ftruncate", name);
    if (::futimens(fd, times) != 0) Fail("futimens", name);
    ::close(fd);
    ++counts_.files;
  }

  void MakeLink(int dir, const std::string& name, const std::string& target) {
    if (::symlinkat(target.c_str(), dir, name.c_str()) != 0) Fail("symlink", name);
    ++counts_.links;
  }

  // A file name holding `index`, so names drawn in one directory never clash.
  std::string FileName(unsigned index) {
    const std::string n = std::to_string(index);
    const unsigned r = rng_.Percent();
    if (r < 45) {
      static const std::vector<std::string> stems = {"file_", "IMG_", "data-", "report_", "backup."};
      static const std::vector<std::string> exts = {".txt", ".jpg", ".pdf", ".dat", ".log", ".csv", ""};
      return Pick(rng_, stems) + n + Pick(rng_, exts);
    }
    if (r < 53) return "Meeting notes " + n + ".docx";
    if (r < 59) return "invoice," + n + ",paid.csv";
    if (r < 63) return "Draft \"" + n + "\" v2.txt";
    if (r < 66) return "Budget, \"final\" " + n + " (v2).xlsx";
    if (r < 76) {
      static const std::vector<std::string> forms = {"議事録_", "写真 ", "報告書_第"};
      return Pick(rng_, forms) + n + ".txt";
    }
    if (r < 84) return (rng_.Below64(2) ? ".cache_" : ".config.") + n;
    if (r < 92) return Padded("very_long_name_" + n + "_", "abcdefghijklmnopqrstuvwxyz", 1, 120);
    return Padded("長い名前_" + n + "_", "東京大阪名古屋福岡札幌仙台広島", 3, 150);
  }

  // The name of the `index`th directory of a level.
  std::string DirName(unsigned index) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02u", index);
    const unsigned r = rng_.Percent();
    if (r < 70) return std::string("dir_") + digits;
    if (r < 80) return std::string("Project ") + digits;
    if (r < 88) return std::string("部署_") + digits;
    if (r < 95) return std::string("a,b \"") + digits + "\"";
    return std::string(".hidden_dir_") + digits;
  }

  // A leaf: files, links to some of them, one dangling link and, in every
  // kDirLinkEvery-th leaf, a link to a target directory.
  void FillLeaf(int dir, unsigned leaf) {
    const bool dir_link = leaf % kDirLinkEvery == 0;
    const unsigned files = kLeafEntries - kFileLinks - 1 - (dir_link ? 1 : 0);
    std::vector<std::string> names;
    names.reserve(files);
    for (unsigned i = 0; i < files; ++i) {
      names.push_back(FileName(i));
      MakeFile(dir, names.back());
    }
    for (unsigned i = 0; i < kFileLinks; ++i) {
      MakeLink(dir, (i % 2 ? "link to " : "リンク_") + std::to_string(i), Pick(rng_, names));
    }
    MakeLink(dir, "dangling_" + std::to_string(leaf), "no such file " + std::to_string(leaf));
    ++counts_.dangling;
    if (dir_link) {
      char target[32];
      std::snprintf(target, sizeof target, "../../../targets/t%02u", static_cast<unsigned>(rng_.Below64(kTargets)));
      MakeLink(dir, "link_to_dir", target);
      ++counts_.dir_links;
    }
  }

  void Tree(int root) {
    const int targets = MakeDir(root, "targets");
    for (unsigned t = 0; t < kTargets; ++t) {
      char name[8];
      std::snprintf(name, sizeof name, "t%02u", t);
      const int dir = MakeDir(targets, name);
      for (unsigned i = 0; i < kTargetFiles; ++i) MakeFile(dir, FileName(i));
      ::close(dir);
    }
    ::close(targets);
    unsigned leaf = 0;
    Level(root, 0, leaf);
  }

  void Level(int dir, std::size_t depth, unsigned& leaf) {
    if (depth == std::size(kFanOut)) {
      FillLeaf(dir, leaf++);
      return;
    }
    for (unsigned i = 0; i < kFanOut[depth]; ++i) {
      const int child = MakeDir(dir, DirName(i));
      Level(child, depth + 1, leaf);
      ::close(child);
    }
    for (unsigned i = 0; i < kUpperFiles; ++i) MakeFile(dir, FileName(i));
  }

  // A set of kNestedSets below `dir`.
  void Nested(int dir, const TNestedShape& shape, std::size_t depth = 0) {
    if (depth == shape.fan_out.size()) {
      std::vector<std::string> names;
      for (unsigned i = 0; i < shape.leaf_files; ++i) {
        names.push_back(ForShape(FileName(i), shape));
        MakeFile(dir, names.back());
      }
      MakeLink(dir, "link to file", Pick(rng_, names));
      return;
    }
    for (unsigned i = 0; i < shape.fan_out[depth]; ++i) {
      const int child = MakeDir(dir, ForShape(DirName(i), shape));
      Nested(child, shape, depth + 1);
      ::close(child);
    }
    for (unsigned i = 0; i < shape.upper_files; ++i) MakeFile(dir, ForShape(FileName(i), shape));
  }

  void Flat(int dir) {
    for (unsigned i = 0; i < kFlatFiles; ++i) MakeFile(dir, FileName(i));
  }

  // The chain of kDeepLevels directories below `root`, each made and opened
  // relative to the one above (whose descriptor is then closed), with a file
  // in each.
  void Deep(int root) {
    int dir = root;
    for (unsigned level = 0; level < kDeepLevels; ++level) {
      const int child = MakeDir(dir, kDeepName);
      if (dir != root) ::close(dir);
      MakeFile(child, "file");
      dir = child;
    }
    if (dir != root) ::close(dir);
  }

  // kLinkLevels directories below `root`, each the next of the one above,
  // which also holds two links to it and a file.
  void Links(int root) {
    int dir = root;
    for (unsigned level = 0; level < kLinkLevels; ++level) {
      const int child = MakeDir(dir, "next");
      MakeLink(dir, "l1", "next");
      MakeLink(dir, "l2", "next");
      MakeFile(dir, "file");
      if (dir != root) ::close(dir);
      dir = child;
    }
    MakeFile(dir, "file");
    if (dir != root) ::close(dir);
  }

 private:
  // `head` followed by characters of `alphabet` (each `step` bytes) up to a
  // drawn length between `shortest` and kNameMax bytes.
  std::string Padded(std::string head, const std::string& alphabet, std::size_t step, std::size_t shortest) {
    const std::size_t length = shortest + static_cast<std::size_t>(rng_.Below64(kNameMax - shortest + 1));
    std::size_t at = 0;
    while (head.size() + step <= length) {
      head.append(alphabet, at, step);
      at = (at + step) % alphabet.size();
    }
    return head;
  }

  TRandom rng_;
  TCounts counts_;
};

}  // namespace

// Whether the comma-separated `list` names `set`.
bool Names(const std::string& list, const std::string& set) {
  return ("," + list + ",").find("," + set + ",") != std::string::npos;
}

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string sets = "tree,flat";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sets") == 0 && i + 1 < argc) {
      sets = argv[++i];
    } else {
      positional.push_back(argv[i]);
    }
  }
  std::string known = "tree,flat";
  for (const TNestedShape& shape : kNestedSets) known += std::string(",") + shape.name;
  known += ",deep,links";
  std::string unknown;
  for (std::size_t at = 0; at <= sets.size();) {
    const std::size_t end = std::min(sets.find(',', at), sets.size());
    if (!Names(known, sets.substr(at, end - at))) unknown = sets.substr(at, end - at);
    at = end + 1;
  }
  if (positional.empty() || positional.size() > 2 || !unknown.empty()) {
    std::fprintf(stderr, "usage: make_tree DIR [SEED] [--sets %s]\n", known.c_str());
    return 2;
  }
  const std::string base = positional[0];
  const std::uint64_t seed = positional.size() == 2 ? std::strtoull(positional[1].c_str(), nullptr, 10) : 20240517;
  // Modes exactly as drawn.
  ::umask(0);
  try {
    const int base_fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base_fd < 0) Fail("open", base);

    if (Names(sets, "tree")) {
      TGenerator tree(seed);
      const int tree_fd = tree.MakeDir(base_fd, "tree");
      tree.Tree(tree_fd);
      ::close(tree_fd);
      const TCounts& t = tree.counts();
      // Below the root, excluding the root itself; each followed link to a
      // target repeats that target's files.
      std::printf("tree: %lu entries (%lu directories, %lu files, %lu links: %lu dangling, %lu to directories); "
                  "%lu when links to directories are followed\n",
                  t.Entries() - 1, t.dirs - 1, t.files, t.links, t.dangling, t.dir_links,
                  t.Entries() - 1 + t.dir_links * kTargetFiles);
    }

    if (Names(sets, "flat")) {
      TGenerator flat(seed + 1);
      const int flat_fd = flat.MakeDir(base_fd, "flat");
      flat.Flat(flat_fd);
      ::close(flat_fd);
      std::printf("flat: %lu files\n", flat.counts().files);
    }

    std::uint64_t set_seed = seed + 2;
    for (const TNestedShape& shape : kNestedSets) {
      const std::uint64_t own_seed = set_seed++;
      if (!Names(sets, shape.name)) continue;
      TGenerator nested(own_seed);
      const int fd = nested.MakeDir(base_fd, shape.name);
      nested.Nested(fd, shape);
      ::close(fd);
      const TCounts& c = nested.counts();
      std::printf("%s: %lu entries (%lu directories, %lu files, %lu links to files)\n", shape.name, c.Entries() - 1,
                  c.dirs - 1, c.files, c.links);
    }

    if (Names(sets, "deep")) {
      TGenerator deep(set_seed);
      const int deep_fd = deep.MakeDir(base_fd, "deep");
      deep.Deep(deep_fd);
      ::close(deep_fd);
      const TCounts& c = deep.counts();
      // Below DIR/deep: the level-k directory's path is k names and k - 1
      // slashes, its file's one slash and "file" more.
      const std::size_t step = std::strlen(kDeepName) + 1;
      unsigned long long bytes = 0;
      for (unsigned long k = 1; k <= kDeepLevels; ++k) bytes += 2 * (k * step - 1) + 5;
      std::printf("deep: %lu entries (%lu directories, %lu files); the deepest path %zu bytes below deep/, "
                  "all of them %.1f MiB\n",
                  c.Entries() - 1, c.dirs - 1, c.files, kDeepLevels * step + 4, static_cast<double>(bytes) / 1048576);
    }
    ++set_seed;

    if (Names(sets, "links")) {
      TGenerator links(set_seed);
      const int links_fd = links.MakeDir(base_fd, "links");
      links.Links(links_fd);
      ::close(links_fd);
      const TCounts& c = links.counts();
      // Followed, the links make 3^k copies of the k-th directory (the root
      // the 0th), each of its 4 entries (1 in the last).
      unsigned long long copies = 1, followed = 0;
      for (unsigned k = 0; k < kLinkLevels; ++k) {
        followed += 4 * copies;
        copies *= 3;
      }
      followed += copies;
      std::printf("links: %lu entries (%lu directories, %lu files, %lu links to directories); "
                  "%llu when links to directories are followed\n",
                  c.Entries() - 1, c.dirs - 1, c.files, c.links, followed);
    }
    ::close(base_fd);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_tree: %s\n", e.what());
    return 1;
  }
  return 0;
}
