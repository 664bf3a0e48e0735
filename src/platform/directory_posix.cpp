#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/codepage.h"
#include "platform/directory.h"

namespace kestrum::platform {

const char kPathSeparator = '/';
const char kExampleDirectory[] = "/usr/share/";

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
constexpr unsigned kFacts = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_INO;

// Where the fields of a record of getdents64 lie; read by copying, since a
// record is only as aligned as the kernel packed it.
constexpr std::size_t kInoAt = offsetof(struct dirent64, d_ino);
constexpr std::size_t kReclenAt = offsetof(struct dirent64, d_reclen);
constexpr std::size_t kTypeAt = offsetof(struct dirent64, d_type);
constexpr std::size_t kNameAt = offsetof(struct dirent64, d_name);
// The longest record: a name of NAME_MAX bytes and its NUL, rounded up to 8.
constexpr std::size_t kMaxRecord = (kNameAt + NAME_MAX + 1 + 7) / 8 * 8;

// Opens a directory whatever its path's length: a path the system refuses as
// too long is opened piece by piece, each piece relative to the one before.
int OpenDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), kDirFlags);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  std::size_t pos = 0;
  int base = AT_FDCWD;
  if (path[0] == '/') {
    base = ::open("/", kDirFlags);
    if (base < 0) return -1;
  }
  while (true) {
    while (pos < path.size() && path[pos] == '/') ++pos;
    if (pos == path.size()) return base;
    std::size_t end = path.size();
    if (end - pos >= PATH_MAX) {
      end = path.rfind('/', pos + PATH_MAX - 1);
      if (end == std::string::npos || end <= pos) {
        if (base != AT_FDCWD) ::close(base);
        errno = ENAMETOOLONG;
        return -1;
      }
    }
    const std::string piece = path.substr(pos, end - pos);
    const int next = ::openat(base, piece.c_str(), kDirFlags);
    const int saved = errno;
    if (base != AT_FDCWD) ::close(base);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    base = next;
    pos = end;
  }
}

// The identity as fstat would give it: the device number in the C library's encoding.
TDirId IdOf(const struct statx& sx) {
  return {static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)), sx.stx_ino};
}

// The identity of the directory open as `fd`; all zero when it cannot be read.
TDirId IdOfOpen(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO, &sx) != 0) return {};
  return IdOf(sx);
}

// Times outside the 100-ns range of an int64 (some 29,000 years either side
// of 1601) have no file time.
std::int64_t FileTimeOf(const statx_timestamp& t) {
  constexpr std::int64_t kLimit = (std::numeric_limits<std::int64_t>::max() - kUnixEpochFileTime) / 10000000 - 1;
  if (t.tv_sec > kLimit || t.tv_sec < -kLimit) return kNoTime;
  return t.tv_sec * 10000000 + kUnixEpochFileTime + t.tv_nsec / 100;
}

void SetFacts(const struct statx& sx, TWantedFacts wanted, TSearchRec& rec) {
  const unsigned type = sx.stx_mode & S_IFMT;
  if (type == S_IFDIR) {
    rec.Attr |= faDirectory;
  } else if (type != S_IFREG && type != S_IFLNK) {
    rec.Attr |= faSysFile;
  }
  if (wanted != TWantedFacts::kAll) return;
  if (type != S_IFDIR) rec.Size = sx.stx_size;
  if ((sx.stx_mode & S_IWUSR) == 0) rec.Attr |= faReadOnly;
  if (sx.stx_mask & STATX_MTIME) rec.ftLastWriteTime = FileTimeOf(sx.stx_mtime);
}

// The kind bits that the enumeration's kind tells on its own.
std::uint32_t KindBits(TEntryKind kind) {
  switch (kind) {
    case TEntryKind::kDirectory: return faDirectory;
    case TEntryKind::kOther: return faSysFile;
    case TEntryKind::kFile: case TEntryKind::kLink: case TEntryKind::kUnknown: break;
  }
  return 0;
}

TEntryKind KindOf(unsigned char type) {
  switch (type) {
    case DT_DIR: return TEntryKind::kDirectory;
    case DT_REG: return TEntryKind::kFile;
    case DT_LNK: return TEntryKind::kLink;
    case DT_UNKNOWN: return TEntryKind::kUnknown;
    default: return TEntryKind::kOther;
  }
}

// The directory a prefix names (up to its last "/"; empty for a bare name)
// and what the names it selects begin with (empty: every name).
std::pair<std::string_view, std::string_view> SplitPrefix(std::string_view prefix) {
  if (prefix.empty() || CurrentCodePage().LastChar(prefix) == "/") return {prefix, {}};
  const std::size_t slash = prefix.rfind('/');
  const std::string_view dir = slash == std::string_view::npos ? std::string_view() : prefix.substr(0, slash + 1);
  return {dir, prefix.substr(dir.size())};
}

// File systems whose read of a directory stops early only when the next
// entry does not fit: a read that leaves room for the longest entry has
// reached the end.
bool FillsEveryRead(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The open directory, its path and what its names must begin with (both
// kept, so that opening one directory after another reuses their buffers),
// and what the reads saw.
struct TDirectory::TState {
  int fd = -1;
  bool shared = false;  // a TDirHandle owns fd: it is not closed here
  std::string path;
  std::string name;  // the name opened in a parent, as a C string
  std::string name_filter;
  std::optional<TDirId> expected;
  bool dot_seen = false;
  std::uint64_t dot_inode = 0;
  // Per device seen: whether its file system fills every read.
  std::vector<std::pair<std::uint64_t, bool>> fills;

  // Whether the file system of `device`, the open directory's, fills every read.
  bool FillsEveryRead(std::uint64_t device) {
    for (const auto& [known, fills_reads] : fills) {
      if (known == device) return fills_reads;
    }
    struct statfs fs {};
    const bool fills_reads = ::fstatfs(fd, &fs) == 0 && platform::FillsEveryRead(fs);
    fills.emplace_back(device, fills_reads);
    return fills_reads;
  }
};

TDirectory::TState* TDirectory::NewState() { return new TState; }
void TDirectory::TStateDelete::operator()(TState* state) const { delete state; }

TNameBatch::TNameBatch(std::size_t bytes)
    : capacity_(std::max(bytes, kMinBytes)), buffer_(new char[capacity_]) {}

bool TDirectory::IsOpen() const { return state_->fd >= 0; }

void TDirectory::CloseEnumeration() {
  if (state_->fd >= 0 && !state_->shared) ::close(state_->fd);
  state_->fd = -1;
  state_->shared = false;
}

TDirHandle& TDirHandle::operator=(TDirHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TDirHandle::~TDirHandle() {
  if (fd_ >= 0) ::close(fd_);
}

// A directory read for the names a prefix selects shares nothing: the
// prefixes of those found in it do not name them in it.
TDirHandle TDirectory::Share() {
  TDirHandle handle;
  if (state_->fd >= 0 && !state_->shared && state_->name_filter.empty()) {
    handle.fd_ = state_->fd;
    state_->shared = true;
  }
  return handle;
}

bool TDirectory::Open(std::string_view prefix, std::optional<TDirId> expected, std::string_view exact) {
  return Open(prefix, TDirHandle(), {}, expected, exact);
}

bool TDirectory::Open(std::string_view prefix, const TDirHandle& parent, std::string_view name,
                      std::optional<TDirId> expected, std::string_view /*exact*/) {
  Close();
  const auto [dir, filter] = SplitPrefix(prefix);
  TState& state = *state_;
  state.name_filter.assign(filter);
  at_end_ = false;
  id_known_ = false;
  state.dot_seen = false;
  state.expected = expected;
  state.path.assign(dir.empty() ? std::string_view(".") : dir);
  if (parent && !name.empty() && filter.empty()) {
    state.name.assign(name);
    state.fd = ::openat(parent.fd_, state.name.c_str(), kDirFlags);
  } else {
    state.fd = OpenDirectory(state.path);
  }
  error_ = state.fd < 0 ? errno : 0;
  return state.fd >= 0;
}

// The entry's facts followed any link, and the open followed the same path;
// "." tells the inode actually opened, which a race or a mount triggered by
// the open could have changed.
TDirId TDirectory::ReadId() const {
  const TState& state = *state_;
  if (state.expected && state.dot_seen && state.dot_inode == state.expected->inode) return *state.expected;
  return IdOfOpen(state.fd);
}

bool TDirectory::Read(TNameBatch& batch) {
  batch.entries_.clear();
  TState& state = *state_;
  while (state.fd >= 0 && !at_end_) {
    const ssize_t got = ::getdents64(state.fd, batch.buffer_.get(), batch.capacity_);
    if (got <= 0) {
      error_ = got < 0 ? errno : 0;
      at_end_ = true;
      break;
    }
    const auto n = static_cast<std::size_t>(got);
    const char* const buffer = batch.buffer_.get();
    for (std::size_t at = 0; at < n;) {
      unsigned short reclen = 0;
      std::memcpy(&reclen, buffer + at + kReclenAt, sizeof reclen);
      const char* const name_start = buffer + at + kNameAt;
      const std::string_view name(name_start, ::strnlen(name_start, reclen - kNameAt));
      std::uint64_t inode = 0;
      std::memcpy(&inode, buffer + at + kInoAt, sizeof inode);
      if (name == ".") {
        state.dot_inode = inode;
        state.dot_seen = true;
      }
      if (name.starts_with(state.name_filter)) {
        batch.entries_.push_back({name, KindOf(static_cast<unsigned char>(buffer[at + kTypeAt])), inode});
      }
      at += reclen;
    }
    if (batch.capacity_ - n >= kMaxRecord && state.FillsEveryRead(Id().device)) at_end_ = true;
    // A read whose names the filter all left out is followed by the next.
    if (!batch.entries_.empty()) return true;
  }
  return false;
}

bool TDirectory::Facts(const TDirEntry& entry, TWantedFacts wanted, TSearchRec& rec, TLeadsTo* leads_to,
                       int* error) const {
  if (error != nullptr) *error = 0;
  rec = TSearchRec{};
  rec.Name = entry.Name;
  if (entry.Name == "." || entry.Name == "..") {
    rec.Attr = faDirectory;
    return true;
  }
  if (entry.Name.front() == '.') rec.Attr |= faHidden;
  if (wanted == TWantedFacts::kName) return true;
  if (wanted == TWantedFacts::kKind && entry.Kind != TEntryKind::kLink && entry.Kind != TEntryKind::kUnknown) {
    rec.Attr |= KindBits(entry.Kind);
    return true;
  }
  // The name is followed by a NUL in the batch, so it serves as a C string.
  const char* const name = entry.Name.data();
  // Filled by whichever call succeeds; read only then.
  struct statx sx;
  // The facts that the name's lookup brought, without a fresh fetch from a
  // network file system's server: one round trip an entry, not two.
  constexpr int kFlags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
  const int fd = state_->fd;
  // A kind the enumeration did not tell may be a link's: the entry's own
  // facts say, before its target's are read.
  bool link = entry.Kind == TEntryKind::kLink;
  // Gone, kept with what the enumeration told (not the user's to read), or
  // a failure of the listing.
  const auto failed = [&] {
    if (errno == ENOENT) return true;
    const TReadFailure failure = FailureOf(errno);
    if (failure == TReadFailure::kSkip) return false;
    if (error != nullptr) *error = errno;
    return true;
  };
  if (entry.Kind == TEntryKind::kUnknown) {
    if (::statx(fd, name, kFlags | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0) {
      if (failed()) return false;
    } else {
      link = (sx.stx_mode & S_IFMT) == S_IFLNK;
    }
  }
  if (::statx(fd, name, kFlags, kFacts, &sx) == 0) {
    if (leads_to != nullptr && (sx.stx_mode & S_IFMT) == S_IFDIR) *leads_to = {IdOf(sx), link};
    SetFacts(sx, wanted, rec);
    return true;
  }
  if (::statx(fd, name, kFlags | AT_SYMLINK_NOFOLLOW, kFacts, &sx) == 0) {
    SetFacts(sx, wanted, rec);
    return true;
  }
  if (failed()) return false;
  rec.Attr |= KindBits(entry.Kind);
  return true;
}

// Skipped: not the user's to read (EACCES, EPERM), gone or no directory any
// more (ENOENT, ENOTDIR; ESRCH: a process that ended while /proc was read;
// EINVAL: one that is ending, whose net/ the system no longer reads as a
// directory; ELOOP: a link that leads round to itself). Short of the system's means:
// EMFILE, ENFILE, ENOMEM, ENOBUFS. Any other says the entries are there but
// cannot be had now: EIO, ENOTCONN, ESTALE, ETIMEDOUT, EHOSTDOWN,
// EHOSTUNREACH, ECONNABORTED, ECONNRESET, ENXIO, ENODEV and the like.
TReadFailure FailureOf(int error) {
  switch (error) {
    case 0: return TReadFailure::kNone;
    case EACCES: case EPERM: case ENOENT: case ENOTDIR: case ESRCH: case EINVAL: case ELOOP:
      return TReadFailure::kSkip;
    case EMFILE: case ENFILE: case ENOMEM: case ENOBUFS: return TReadFailure::kShortOfResources;
    default: return TReadFailure::kFail;
  }
}

std::string ReasonOf(int error) {
  char buffer[256];
  // The GNU strerror_r: its text, in the locale's language and character set.
  return ::strerror_r(error, buffer, sizeof buffer);
}

// A path's bytes are the directory's own: the prefix always says it.
std::string TDirectory::ExactPath(const TDirEntry& /*entry*/) const { return {}; }

namespace {

// The final path of the directory open as `fd`, as the system names it
// (every link followed), ending in "/"; empty when it cannot be told.
std::string FinalPath(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  std::string path(256, '\0');
  while (true) {
    const ssize_t n = ::readlink(link, path.data(), path.size());
    if (n < 0 || path.front() != '/') return {};
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  if (path.back() != '/') path.push_back('/');
  return path;
}

// The final path of the directory at `path`, ending in "/"; empty when it
// cannot be told.
std::string FinalPathOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    std::string final = FinalPath(fd);
    ::close(fd);
    if (!final.empty()) return final;
  }
  // Without /proc: the C library resolves the path itself.
  char* const resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string final = resolved;
  std::free(resolved);
  if (final.back() != '/') final.push_back('/');
  return final;
}

}  // namespace

TListedTree ListedTree(std::string_view prefix) {
  const auto [dir, filter] = SplitPrefix(prefix);
  return {FinalPathOf(dir.empty() ? std::string(".") : std::string(dir)), std::string(filter)};
}

TWithin TDirectory::Where(const TDirEntry& entry, const TListedTree& tree) const {
  if (tree.dir.empty()) return TWithin::kOutside;
  std::string target;
  const int fd = ::openat(state_->fd, entry.Name.data(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    target = FinalPath(fd);
    ::close(fd);
  }
  if (target.empty()) {
    std::string path = state_->path;
    if (path.back() != '/') path.push_back('/');
    target = FinalPathOf(path.append(entry.Name));
  }
  if (target.empty()) return TWithin::kOutside;
  if (tree.dir.starts_with(target)) return TWithin::kHoldsRoot;
  if (!target.starts_with(tree.dir)) return TWithin::kOutside;
  // Below the root's directory: in the tree when its top name is one the prefix selects.
  return std::string_view(target).substr(tree.dir.size()).starts_with(tree.filter) ? TWithin::kInside
                                                                                    : TWithin::kOutside;
}

TThreadTimes ThisThreadTimes() {
  TThreadTimes times;
  // The thread's clock is exact; the scheduler's own figure of it lags by up to a tick.
  timespec t{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0) {
    times.cpu = static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }
  // Nanoseconds on a core, waiting ready to run, and time slices; the wait
  // is counted as each ends, so it is exact between the thread's runs.
  const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return times;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return times;
  text[n] = '\0';
  unsigned long long on_cpu = 0;
  unsigned long long waiting = 0;
  if (std::sscanf(text, "%llu %llu", &on_cpu, &waiting) == 2) times.runnable = static_cast<double>(waiting) / 1e9;
  return times;
}

unsigned UsableCores() {
  // The set grows until it holds every CPU the system may number.
  for (std::size_t cpus = 1024; cpus <= (std::size_t{1} << 20); cpus *= 2) {
    cpu_set_t* const set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    const int got = ::sched_getaffinity(0, size, set);
    const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
    const int error = errno;
    CPU_FREE(set);
    if (got == 0) return static_cast<unsigned>(std::max(count, 1));
    if (error != EINVAL) break;
  }
  return 1;
}

double ProcessCpuSeconds() {
  timespec t{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

unsigned ReadingThreads() { return UsableCores(); }

}  // namespace kestrum::platform
