// Directory enumeration: one directory's entries with the facts the listing uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

// A directory of the system's own as the user types it, for examples in the window.
extern const char kExampleDirectory[];

// One entry as the enumeration yields it.
struct TSearchRec {
  std::string_view Name;  // the entry's bytes; valid until the next TDirectory call
  std::uint32_t Attr = 0;  // fa* bits
  std::uint64_t Size = 0;  // bytes; 0 for a directory
  std::int64_t ftLastWriteTime = kNoTime;  // UTC, 100 ns units since 1601-01-01
};

// Identity of an opened directory, for telling when a walk comes back to one
// (device and inode; on Windows volume serial number and file index).
struct TDirId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const TDirId&, const TDirId&) = default;
};

// Where a directory entry leads, as its facts tell it.
struct TLeadsTo {
  std::optional<TDirId> id;  // the directory it leads to, where its facts were read
  bool link = false;         // it is a link (symbolic link, junction) that leads to a directory
};

// Where a directory that a link leads to lies against the listed tree.
enum class TWithin : std::uint8_t {
  kInside,     // in the tree: it is listed under its own path
  kHoldsRoot,  // the root's directory itself, or one that contains it
  kOutside,    // anywhere else, or where the system cannot tell
};

// What a failure to read a directory means for a listing.
enum class TReadFailure : std::uint8_t {
  kNone,              // no failure: the end of the enumeration
  kSkip,              // the directory is not the user's to read, or it is gone or no directory any more
  kShortOfResources,  // the system has no means left (descriptors, memory) to read it now
  kFail,              // its entries exist but cannot be had now: a device, the network, a server
};

// The meaning of the system's error code `error` (errno; GetLastError() on
// Windows) for a directory that could not be opened or read, or an entry
// whose facts could not be read.
TReadFailure FailureOf(int error);

// The system's words for `error`, in the locale's character set.
std::string ReasonOf(int error);

// The tree that a root prefix selects, as the system names it once every
// link in its path is followed; made by ListedTree.
struct TListedTree {
  std::string dir;     // the prefix's directory, its final path ending in the separator; empty: unknown
  std::string filter;  // what the names of the tree's top entries begin with; empty: every name
};

// The tree that `prefix` selects (its directory, with the names it selects).
TListedTree ListedTree(std::string_view prefix);

// A directory kept open so that those in it open by their names, one lookup
// each, not by their whole paths; empty where the system opens directories
// by path only (Windows). Closed when it goes.
class TDirHandle {
 public:
  TDirHandle() = default;
  TDirHandle(TDirHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  TDirHandle& operator=(TDirHandle&& other) noexcept;
  TDirHandle(const TDirHandle&) = delete;
  TDirHandle& operator=(const TDirHandle&) = delete;
  ~TDirHandle();

  explicit operator bool() const { return fd_ >= 0; }

 private:
  friend class TDirectory;
  int fd_ = -1;
};

// Which facts of an entry are read: each level holds the one before it, and
// the fewer are wanted, the fewer system calls are made.
enum class TWantedFacts : std::uint8_t {
  kName,  // the name, and the hidden bit that the name decides
  kKind,  // also the directory and system bits (of a link's target); read only
          // where the enumeration does not tell them (links, unknown kinds)
  kAll,   // every fact, read for every entry
};

// An entry's kind as the enumeration tells it, before any facts are read.
enum class TEntryKind : std::uint8_t { kUnknown, kDirectory, kFile, kLink, kOther };

// One entry of a batch.
struct TDirEntry {
  std::string_view Name;  // followed by a NUL in the batch's memory
  TEntryKind Kind = TEntryKind::kUnknown;
  // The entry's inode number as the enumeration tells it: facts read in its
  // order find the file system's records, in memory and on disk, close together.
  std::uint64_t Inode = 0;
};

// The entries that one read of a directory gave, in enumeration order. A
// batch is filled by TDirectory::Read and refilled by the next Read into it;
// until then its entries stay valid, whatever else the directory does.
class TNameBatch {
 public:
  static constexpr std::size_t kDefaultBytes = std::size_t{256} << 10;
  static constexpr std::size_t kMinBytes = 1024;  // room for the longest entry and more

  // `bytes` of names per read, at least kMinBytes.
  explicit TNameBatch(std::size_t bytes = kDefaultBytes);

  std::span<const TDirEntry> Entries() const { return entries_; }

 private:
  friend class TDirectory;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::vector<TDirEntry> entries_;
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
//
// On Windows the pattern is the system's own (prefix + "*.*", names matched
// without regard to case), every fact comes with the name, "\" separates,
// and names are the ANSI code page's bytes as the ANSI functions give them.
//
// Entries come either one by one with every fact (Next), or a batch of names
// at a time (Read) whose facts are then read as wanted (Facts), by several
// threads at once if need be.
class TDirectory {
 public:
  TDirectory();
  TDirectory(const TDirectory&) = delete;
  TDirectory& operator=(const TDirectory&) = delete;
  ~TDirectory();

  // Starts the enumeration for `prefix`, ending any earlier one; false when
  // the directory cannot be read (Error() tells why). A prefix whose
  // directory exists but holds no name it selects opens, with no entries.
  // `expected` is the identity that the facts
  // of the entry leading to it gave; where the enumeration shows that the
  // opened directory has it, Id() needs no further system call. `exact`, when
  // not empty, is where the directory really is, as ExactPath gave it for the
  // entry leading to it: it is read from there, `prefix` only names it.
  bool Open(std::string_view prefix, std::optional<TDirId> expected = std::nullopt, std::string_view exact = {});

  // The same for the directory `name` in the one that `parent` keeps open
  // (its prefix `prefix`): opened by its name in `parent` where `parent` is
  // not empty, else as above.
  bool Open(std::string_view prefix, const TDirHandle& parent, std::string_view name,
            std::optional<TDirId> expected = std::nullopt, std::string_view exact = {});

  // Shares the open directory for opening the directories in it: the handle
  // keeps it open while this enumeration reads on, and must outlive this
  // enumeration's use of it, up to its Close. Empty where the system has none
  // to keep, or where the prefix selects names in its directory by their
  // beginning (the prefixes of those found there do not name them there).
  TDirHandle Share();

  // The system's error code of the last Open or Read that returned false; 0
  // where a Read reached the end, or an Open found a directory that holds
  // no name the prefix selects (then Open returns true). FailureOf tells
  // what it means.
  int Error() const { return error_; }

  // The next entry into `rec`, with every fact; false at the end or on any
  // failure.
  bool Next(TSearchRec& rec);

  // The next names into `batch`, replacing what it held; false at the end or
  // on a failure (Error() tells which). On POSIX systems one system call per
  // read, none to find the end on the file systems known to fill every read.
  bool Read(TNameBatch& batch);

  // The facts of `entry` (one that Read gave since Open) into `rec` as
  // `wanted` asks, the others left at their defaults (on Windows, where the
  // enumeration tells every fact, all of them). False when the entry
  // vanished before its facts were read, or when they could not be read for
  // a reason that fails a listing: `error` (if given) then receives the
  // system's code (else 0). When the facts read show a directory,
  // `leads_to` (if given) receives whether the entry is a link to it and,
  // where the facts were read, its identity (on Windows where the whole
  // directory is listed through its handle and the entry is no link: a
  // link's file index is its own, not its target's). Safe to call from several threads at once, and
  // while Read fills another batch.
  bool Facts(const TDirEntry& entry, TWantedFacts wanted, TSearchRec& rec, TLeadsTo* leads_to = nullptr,
             int* error = nullptr) const;

  // For an entry that Facts showed to be a link to a directory: where the
  // directory it leads to lies against `tree`. Safe to call from several
  // threads at once, and while Read fills another batch.
  TWithin Where(const TDirEntry& entry, const TListedTree& tree) const;

  // For a directory entry that Read gave since Open: where the directory it
  // leads to really is, for Open, when its prefix (this directory's prefix,
  // the entry's name and the separator) does not say it exactly, as on
  // Windows for a name that the ANSI code page lacks or a path too long for
  // the ANSI functions; empty when the prefix says it. Safe to call from
  // several threads at once, and while Read fills another batch.
  std::string ExactPath(const TDirEntry& entry) const;

  // The identity of the directory actually opened: the expected one where
  // the directory's own "." entry, as a Read saw it, has the expected inode;
  // else read from the open directory (on Windows always, through the
  // handle it is listed with where the whole directory is listed through
  // one, else by its path).
  TDirId Id();

  // Ends the enumeration; safe to call more than once.
  void Close();

 private:
  // What only one platform's enumeration keeps, defined in its source. Made
  // with the directory and kept through every Open, so that its buffers are
  // made once: on POSIX systems an Open reuses them for the path and names;
  // on Windows the listing's buffer is kept, but every Open makes the
  // directory's path and pattern anew.
  struct TState;
  struct TStateDelete {
    void operator()(TState* state) const;
  };
  static TState* NewState();

  // Each platform's own: whether an enumeration is open, ending it (safe
  // when none is), and reading the open directory's identity for Id().
  bool IsOpen() const;
  void CloseEnumeration();
  TDirId ReadId() const;

  int error_ = 0;
  bool at_end_ = false;
  bool id_known_ = false;
  TDirId id_;
  // Next's own batch and its place in it.
  std::unique_ptr<TNameBatch> batch_;
  std::size_t next_ = 0;
  std::unique_ptr<TState, TStateDelete> state_;
};

// The cores this process may run on (its CPU affinity; on Windows its
// affinity mask), at least 1.
unsigned UsableCores();

// The processor time the whole process has used so far, in seconds.
double ProcessCpuSeconds();

// The calling thread's time so far, in seconds: computing, and waiting
// ready to run while other threads or programs had the cores (0 where the
// system does not tell it).
struct TThreadTimes {
  double cpu = 0;
  double runnable = 0;
};
TThreadTimes ThisThreadTimes();

// How many directories are worth reading at once at the start of a run that
// does not say (a walk that waits on its file system starts more):
// UsableCores() where facts cost a system call per entry (POSIX); 1 on
// Windows, where the enumeration tells every fact and more threads only
// made the walk slower on a local disk (under Wine).
unsigned ReadingThreads();

}  // namespace kestrum::platform
