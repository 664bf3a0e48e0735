#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/output_file.h"

namespace kestrum::platform {

TOutputFile::~TOutputFile() { Close(); }

void TOutputFile::Close() {
  if (file_ >= 0) ::close(static_cast<int>(file_));
  file_ = -1;
}

bool TOutputFile::Create(const std::string& path) {
  Close();
  // A write past the process's file-size limit, or into a pipe whose reader
  // has gone, fails like a full disk instead of killing the process.
  static const bool signals_ignored = [] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    return ::sigaction(SIGXFSZ, &ignore, nullptr) == 0 && ::sigaction(SIGPIPE, &ignore, nullptr) == 0;
  }();
  static_cast<void>(signals_ignored);
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  // A file whose owner may not write it is read-only, for root too.
  if (exists && S_ISREG(existing.st_mode) && (existing.st_mode & S_IWUSR) == 0) return false;
  // Anything but a regular file (a pipe, a terminal, a device) is opened
  // for writing only: a program that also read its own pipe would never
  // learn that the reader had gone. A regular file is opened without
  // truncating first: one that another run holds must keep its content, so
  // it is emptied only once the lock is ours.
  const int access = exists && !S_ISREG(existing.st_mode) ? O_WRONLY : O_RDWR;
  const int fd = ::open(path.c_str(), access | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    return false;
  }
  // Devices and pipes (/dev/null, /dev/full, a FIFO) cannot be truncated and
  // need not be.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  file_ = fd;
  return true;
}

bool TOutputFile::Empty() {
  if (file_ < 0) return false;
  const int fd = static_cast<int>(file_);
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0;
}

bool TOutputFile::Write(std::span<const std::string_view> pieces) {
  if (file_ < 0) return false;
  const int fd = static_cast<int>(file_);
  std::vector<iovec> iov;
  iov.reserve(std::min<std::size_t>(pieces.size(), IOV_MAX));
  std::size_t next = 0;
  while (next < pieces.size() || !iov.empty()) {
    while (next < pieces.size() && iov.size() < IOV_MAX) {
      if (!pieces[next].empty()) {
        iov.push_back({const_cast<char*>(pieces[next].data()), pieces[next].size()});
      }
      ++next;
    }
    if (iov.empty()) break;
    const ssize_t n = ::writev(fd, iov.data(), static_cast<int>(iov.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    // Drop what was written, keeping a partly written piece's rest.
    auto done = static_cast<std::size_t>(n);
    std::size_t i = 0;
    while (i < iov.size() && done >= iov[i].iov_len) done -= iov[i++].iov_len;
    if (i < iov.size()) {
      iov[i].iov_base = static_cast<char*>(iov[i].iov_base) + done;
      iov[i].iov_len -= done;
    }
    iov.erase(iov.begin(), iov.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return true;
}

}  // namespace kestrum::platform
