// Directory enumeration: one directory's entries with the facts the listing uses.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::platform {

// Attribute bits of TSearchRec::Attr; no other bit is ever set.
inline constexpr std::uint32_t faReadOnly = 0x01;
inline constexpr std::uint32_t faHidden = 0x02;
inline constexpr std::uint32_t faSysFile = 0x04;
inline constexpr std::uint32_t faDirectory = 0x10;

// ftLastWriteTime of an entry whose time is not known.
inline constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

// 100-nanosecond intervals from 1601-01-01 00:00 UTC to 1970-01-01 00:00 UTC.
inline constexpr std::int64_t kUnixEpochFileTime = 116444736000000000;

// The character that ends a directory prefix and joins a queued directory's name.
extern const char kPathSeparator;

// One entry as the enumeration yields it.
struct TSearchRec {
  std::string_view Name;  // the entry's bytes; valid until the next TDirectory call
  std::uint32_t Attr = 0;  // fa* bits
  std::uint64_t Size = 0;  // bytes; 0 for a directory
  std::int64_t ftLastWriteTime = kNoTime;  // UTC, 100 ns units since 1601-01-01
};

// Identity of an opened directory, for telling when a walk comes back to one.
struct TDirId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const TDirId&, const TDirId&) = default;
};

// The enumeration of the entries that `prefix` followed by the every-name
// pattern selects. A prefix ending in the separator selects that whole
// directory, an empty one the current directory, any other the entries of its
// parent directory whose names begin with its last component. Directories of
// any path length are read. Facts of a link are its target's; a link whose
// target is missing is a file with the link's own facts; an entry that
// vanished before its facts were read is left out; one whose facts cannot be
// read has its name, its kind as the enumeration told it, size 0 and no time.
// "." and ".." are yielded wherever the system reports them.
class TDirectory {
 public:
  TDirectory() = default;
  TDirectory(const TDirectory&) = delete;
  TDirectory& operator=(const TDirectory&) = delete;
  ~TDirectory();

  // Starts the enumeration for `prefix`, ending any earlier one; false when
  // the directory cannot be read.
  bool Open(std::string_view prefix);

  // The next entry into `rec`; false at the end or on any failure.
  bool Next(TSearchRec& rec);

  // The open directory's identity.
  TDirId Id() const { return id_; }

  // The identities of the directories that contain the open one on disk,
  // from its parent up to the file system's root; as far as they can be
  // reached.
  std::vector<TDirId> Ancestors() const;

  // Ends the enumeration; safe to call more than once.
  void Close();

 private:
  void* dir_ = nullptr;
  int fd_ = -1;
  TDirId id_;
  std::string path_;
  std::string name_filter_;
};

}  // namespace kestrum::platform
