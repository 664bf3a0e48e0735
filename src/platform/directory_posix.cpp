#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/codepage.h"
#include "platform/directory.h"

namespace kestrum::platform {

const char kPathSeparator = '/';

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
constexpr unsigned kFacts = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;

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

// Times outside the 100-ns range of an int64 (some 29,000 years either side
// of 1601) have no file time.
std::int64_t FileTimeOf(const statx_timestamp& t) {
  constexpr std::int64_t kLimit = (std::numeric_limits<std::int64_t>::max() - kUnixEpochFileTime) / 10000000 - 1;
  if (t.tv_sec > kLimit || t.tv_sec < -kLimit) return kNoTime;
  return t.tv_sec * 10000000 + kUnixEpochFileTime + t.tv_nsec / 100;
}

void SetFacts(const struct statx& sx, TSearchRec& rec) {
  const unsigned type = sx.stx_mode & S_IFMT;
  if (type == S_IFDIR) {
    rec.Attr |= faDirectory;
  } else {
    if (type != S_IFREG && type != S_IFLNK) rec.Attr |= faSysFile;
    rec.Size = sx.stx_size;
  }
  if ((sx.stx_mode & S_IWUSR) == 0) rec.Attr |= faReadOnly;
  if (sx.stx_mask & STATX_MTIME) rec.ftLastWriteTime = FileTimeOf(sx.stx_mtime);
}

}  // namespace

TDirectory::~TDirectory() { Close(); }

void TDirectory::Close() {
  if (dir_ != nullptr) {
    ::closedir(static_cast<DIR*>(dir_));
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  dir_ = nullptr;
  fd_ = -1;
}

bool TDirectory::Open(std::string_view prefix) {
  Close();
  // The directory to open, and the beginning that names must have.
  std::string_view dir = prefix;
  std::string_view filter;
  if (!prefix.empty() && CurrentCodePage().LastChar(prefix) != "/") {
    const std::size_t slash = prefix.rfind('/');
    dir = slash == std::string_view::npos ? std::string_view() : prefix.substr(0, slash + 1);
    filter = prefix.substr(dir.size());
  }
  path_.assign(dir.empty() ? std::string_view(".") : dir);
  name_filter_.assign(filter);
  fd_ = OpenDirectory(path_);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    Close();
    return false;
  }
  id_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  dir_ = ::fdopendir(fd_);
  if (dir_ == nullptr) {
    Close();
    return false;
  }
  return true;
}

std::vector<TDirId> TDirectory::Ancestors() const {
  std::vector<TDirId> ids;
  if (fd_ < 0) return ids;
  // Opened as paths only: climbing needs no right to read a directory.
  constexpr int kUp = O_PATH | O_DIRECTORY | O_CLOEXEC;
  TDirId below = id_;
  int fd = ::openat(fd_, "..", kUp);
  while (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) break;
    const TDirId id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    // The file system's root is its own parent.
    if (id == below) break;
    ids.push_back(id);
    below = id;
    const int up = ::openat(fd, "..", kUp);
    ::close(fd);
    fd = up;
  }
  if (fd >= 0) ::close(fd);
  return ids;
}

bool TDirectory::Next(TSearchRec& rec) {
  if (dir_ == nullptr) return false;
  while (const dirent* entry = ::readdir(static_cast<DIR*>(dir_))) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(name_filter_)) continue;
    rec = TSearchRec{};
    rec.Name = name;
    if (name == "." || name == "..") {
      rec.Attr = faDirectory;
      return true;
    }
    if (name.front() == '.') rec.Attr |= faHidden;
    struct statx sx {};
    if (::statx(fd_, entry->d_name, AT_NO_AUTOMOUNT, kFacts, &sx) == 0 ||
        ::statx(fd_, entry->d_name, AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW, kFacts, &sx) == 0) {
      SetFacts(sx, rec);
      return true;
    }
    if (errno == ENOENT) continue;
    switch (entry->d_type) {
      case DT_DIR: rec.Attr |= faDirectory; break;
      case DT_REG: case DT_LNK: case DT_UNKNOWN: break;
      default: rec.Attr |= faSysFile; break;
    }
    return true;
  }
  return false;
}

}  // namespace kestrum::platform
