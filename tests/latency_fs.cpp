// latency_fs: a read-only passthrough FUSE file system that stands in for a
// department file server, where every call is a round trip. The walk's tests
// and the benchmark list a tree through it to see how the listing fares when
// each lookup, attribute fetch and directory read costs a wait.
//
// usage: latency_fs [-f] [-d] [-o delay_us=N,entry_timeout=S,attr_timeout=S,max_threads=N]
//                   [-o fail=REL:CALL:ERRNO]... [-o stop_after=N] SOURCE MOUNTPOINT
//
//   delay_us=N       every LOOKUP, GETATTR, OPENDIR, READDIR and RELEASEDIR
//                    is answered N microseconds after it arrived (default
//                    300); other calls are answered at once
//   entry_timeout=S  how long the kernel trusts a name (default 60 seconds):
//                    opening a deep path looks no component up again
//   attr_timeout=S   how long it trusts attributes (default 0: every stat
//                    after a lookup costs a fresh GETATTR, as on a network
//                    file system whose client does not trust cached ones)
//   max_threads=N    handler threads at most (default 16); a call's wait
//                    holds none of them, so a few serve many calls in flight
//   fail=REL:CALL:ERRNO
//                    the directory REL of SOURCE ("." for SOURCE itself,
//                    "sub/dir"; it may hold colons, and a comma is written
//                    "\,") answers CALL with the error number ERRNO (1 to
//                    511, not ENOSYS, which would tell the kernel the call is
//                    not implemented) after the usual delay. CALL is one of
//                      opendir  opening the directory fails
//                      readdir  it opens and its first READDIR (offset 0) is
//                               answered, every later one (a non-zero offset,
//                               part-way through its entries) fails; the
//                               kernel asks again after every batch, so even
//                               an empty directory (".", "..") fails part-way
//                      lookup   every LOOKUP of a name in it fails: its
//                               entries are listed but their facts cannot be
//                               had
//                    REL must name a directory in SOURCE when the daemon
//                    starts; it is known by its inode, so every path to it
//                    fails alike. Give fail= as often as needed, in one -o or
//                    several; a directory may fail several calls.
//   stop_after=N     the server goes away part-way: N LOOKUP, GETATTR, OPENDIR
//                    and READDIR calls are answered, and the next of them
//                    to arrive ends the daemon (once the replies due before
//                    it are out), unanswered and without unmounting, as when
//                    a server's process is killed. That call fails with
//                    ECONNABORTED, every later call on the mount with
//                    ENOTCONN until it is unmounted. Calls of other kinds do
//                    not count (RELEASEDIR and FORGET come whenever the
//                    kernel gets round to them: counted, they would make the
//                    count depend on timing) and are answered while the
//                    daemon lives.
//   -f               stay in the foreground; without it the program returns
//                    once the mount is there and serves it in the background
//   -d               libfuse's debug output (implies -f)
//
// The wait costs the daemon next to no CPU, as a remote server's would cost the
// client's machine none: a handler does its work at once and leaves the reply
// with its due time to one timer thread, which sends it then (the low-level
// API lets any thread reply), and goes back to reading calls. Replies go out
// in the order they fall due, which need not be the order the calls came in.
// On exit the timer thread sends what still waits at once and ends.
//
// Plain READDIR (no READDIRPLUS): every entry's facts cost a lookup. Inode
// numbers and modes come from SOURCE unchanged, symlinks stay symlinks (the
// client follows them). The mount is read-only, with default_permissions and
// allow_other: the daemon (root) reads everything, and the kernel holds every
// other user to SOURCE's permission bits. With attributes never trusted, the
// kernel fetches a directory's attributes before each name it resolves in it
// (to check the search permission): a stat of a path costs one GETATTR per
// directory on it, resolved from the directory it starts at, and a cold
// fstatat(dir_fd, name) costs GETATTR(dir) + LOOKUP(name) + GETATTR(name).
// Unmount with `fusermount3 -u MOUNTPOINT` or umount2(); the daemon then
// exits. Linux only; needs root (or /dev/fuse and user_allow_other).
#define FUSE_USE_VERSION 314

#include <dirent.h>
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <linux/fuse.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// The calls a directory can be made to fail.
enum class TCall { kOpenDir, kReadDir, kLookup };

// A `fail=` option: the directory `dir` of SOURCE, known by its inode once
// SOURCE is open, answers `call` with `error`.
struct TFailure {
  std::string option;  // REL:CALL:ERRNO, for messages
  std::string dir;
  TCall call = TCall::kOpenDir;
  int error = 0;
  dev_t dev = 0;
  ino_t ino = 0;
};

// Options given with -o; fuse_opt_parse fills the plain ones at their
// offsets, TakeArgument the rest.
struct TConfig {
  unsigned delay_us = 300;
  double entry_timeout = 60.0;
  double attr_timeout = 0.0;
  char* source = nullptr;
  int help = 0;
  std::vector<TFailure> failures;
  std::optional<std::uint64_t> stop_after;
};

// A file or directory the kernel knows: its inode in SOURCE, its path below
// SOURCE ("." for the root; SOURCE does not change while mounted) and how
// many lookups the kernel has not yet forgotten.
struct TNode {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string path;
  std::uint64_t lookups = 0;
};

// The kernel's node ids: each is the address of a TNode, one per inode of
// SOURCE (so hard links share one), kept while the kernel remembers it.
class TNodes {
 public:
  TNodes() { root_.path = "."; }

  // SOURCE's own inode, `st`, before the first call.
  void SetRoot(const struct stat& st) {
    root_.dev = st.st_dev;
    root_.ino = st.st_ino;
  }

  const TNode& Get(fuse_ino_t id) const {
    return id == FUSE_ROOT_ID ? root_ : *reinterpret_cast<const TNode*>(static_cast<std::uintptr_t>(id));
  }

  // One more lookup of the inode `st` names, found at `path`; its node id.
  fuse_ino_t Remember(const struct stat& st, const std::string& path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<TNode>& node = nodes_[TKey{st.st_dev, st.st_ino}];
    if (!node) node = std::make_unique<TNode>(TNode{st.st_dev, st.st_ino, path, 0});
    ++node->lookups;
    return static_cast<fuse_ino_t>(reinterpret_cast<std::uintptr_t>(node.get()));
  }

  // The kernel forgot `count` lookups of `id`; the node goes with the last.
  void Forget(fuse_ino_t id, std::uint64_t count) {
    if (id == FUSE_ROOT_ID) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    TNode& node = *reinterpret_cast<TNode*>(static_cast<std::uintptr_t>(id));
    node.lookups -= count < node.lookups ? count : node.lookups;
    if (node.lookups == 0) nodes_.erase(TKey{node.dev, node.ino});
  }

 private:
  struct TKey {
    dev_t dev;
    ino_t ino;
    bool operator==(const TKey&) const = default;
  };
  struct THash {
    std::size_t operator()(const TKey& k) const { return std::hash<ino_t>()(k.ino) ^ (std::hash<dev_t>()(k.dev) << 1); }
  };

  TNode root_;
  std::mutex mutex_;
  std::unordered_map<TKey, std::unique_ptr<TNode>, THash> nodes_;
};

// An open directory of SOURCE and where its reading stands: the entry that did
// not fit into the last reply is the first of the next.
struct TOpenDir {
  DIR* dir = nullptr;
  off_t offset = 0;
  dirent* pending = nullptr;
};

using TClock = std::chrono::steady_clock;

// The round trip to the server: replies that wait for their due time, and the
// one thread that sends each when it comes. With no delay a reply goes out at
// once, from the handler, and there is no thread.
class TLaterReplies {
 public:
  TLaterReplies() = default;
  TLaterReplies(const TLaterReplies&) = delete;
  TLaterReplies& operator=(const TLaterReplies&) = delete;
  ~TLaterReplies() { Stop(); }

  // Before the first call is served (and after any fork): the thread starts
  // here and inherits the caller's timer slack.
  void Start(unsigned delay_us) {
    delay_ = std::chrono::microseconds(delay_us);
    if (delay_us != 0) thread_ = std::thread([this] { Run(); });
  }

  // Once no handler runs any more: what still waits goes out at once (to a
  // kernel that may be gone, which the reply functions shrug off) and the
  // thread ends.
  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // Calls `reply` (which sends the reply and frees whatever it owns) once the
  // delay has passed since `arrival`.
  void Send(TClock::time_point arrival, std::function<void()> reply) {
    if (delay_.count() == 0) {
      reply();
      return;
    }
    const TClock::time_point due = arrival + delay_;
    bool earliest = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // All delays are equal, so a new reply rarely falls due before those
      // already waiting, and the timer thread then need not hear of it.
      earliest = queue_.empty() || due < queue_.front().due;
      queue_.push_back(TLate{due, std::move(reply)});
      std::push_heap(queue_.begin(), queue_.end(), FallsDueLater);
    }
    if (earliest) wake_.notify_one();
  }

 private:
  struct TLate {
    TClock::time_point due;
    std::function<void()> reply;
  };

  // The order of the heap: the reply falling due first on top.
  static bool FallsDueLater(const TLate& a, const TLate& b) { return a.due > b.due; }

  void Run() {
    std::vector<std::function<void()>> now_due;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (queue_.empty()) {
        if (stopping_) return;
        wake_.wait(lock);
        continue;
      }
      // A copy: the heap moves its elements while the lock is let go.
      const TClock::time_point first = queue_.front().due;
      const TClock::time_point now = stopping_ ? TClock::time_point::max() : TClock::now();
      if (now < first) {
        wake_.wait_until(lock, first);
        continue;
      }
      while (!queue_.empty() && queue_.front().due <= now) {
        std::pop_heap(queue_.begin(), queue_.end(), FallsDueLater);
        now_due.push_back(std::move(queue_.back().reply));
        queue_.pop_back();
      }
      lock.unlock();
      for (std::function<void()>& reply : now_due) reply();
      now_due.clear();
      lock.lock();
    }
  }

  std::chrono::microseconds delay_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<TLate> queue_;  // a heap
  bool stopping_ = false;
  std::thread thread_;
};

struct TState {
  TConfig config;
  int source_fd = -1;
  TNodes nodes;
  TLaterReplies replies;
  std::atomic<std::uint64_t> counted_calls{0};
};

TState& State(fuse_req_t req) { return *static_cast<TState*>(fuse_req_userdata(req)); }

// The error `call` on the directory `dir` fails with; 0 when it does not.
int FailureOf(const TState& s, const TNode& dir, TCall call) {
  for (const TFailure& f : s.config.failures) {
    if (f.call == call && f.ino == dir.ino && f.dev == dir.dev) return f.error;
  }
  return 0;
}

// Sends the reply `reply` makes once the round trip of the call `req`, which
// arrived at `arrival`, is over.
void Later(fuse_req_t req, TClock::time_point arrival, std::function<void()> reply) {
  State(req).replies.Send(arrival, std::move(reply));
}

void LaterError(fuse_req_t req, TClock::time_point arrival, int error) {
  Later(req, arrival, [req, error] { fuse_reply_err(req, error); });
}

// Whether `call` on the directory `dir` is one chosen to fail: then the call
// `req` is answered with its error.
bool FailsHere(fuse_req_t req, TClock::time_point arrival, const TNode& dir, TCall call) {
  const int error = FailureOf(State(req), dir, call);
  if (error != 0) LaterError(req, arrival, error);
  return error != 0;
}

// Counts the call `req` toward stop_after; true when it is the one past the
// count, and the daemon then ends in its place, once the replies due before
// it are out. _exit: no reply, no unmount, nothing cleaned up, as when the
// server's process is killed; closing /dev/fuse aborts the connection.
bool EndsHere(fuse_req_t req, TClock::time_point arrival) {
  TState& s = State(req);
  if (!s.config.stop_after || s.counted_calls.fetch_add(1) < *s.config.stop_after) return false;
  Later(req, arrival, [] { _exit(0); });
  return true;
}

std::string ChildPath(const TNode& parent, const char* name) {
  return parent.path == "." ? std::string(name) : parent.path + "/" + name;
}

TOpenDir& OpenDirOf(const fuse_file_info* fi) {
  return *reinterpret_cast<TOpenDir*>(static_cast<std::uintptr_t>(fi->fh));
}

// No READDIRPLUS (each entry's facts cost a lookup); lookups and reads of one
// directory at once, as many as arrive.
void Init(void* /*userdata*/, fuse_conn_info* conn) {
  conn->want &= ~static_cast<unsigned>(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
  if (conn->capable & FUSE_CAP_PARALLEL_DIROPS) conn->want |= FUSE_CAP_PARALLEL_DIROPS;
}

void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  const TClock::time_point arrival = TClock::now();
  if (EndsHere(req, arrival)) return;
  TState& s = State(req);
  const TNode& dir = s.nodes.Get(parent);
  if (FailsHere(req, arrival, dir, TCall::kLookup)) return;
  const std::string path = ChildPath(dir, name);
  fuse_entry_param e{};
  if (fstatat(s.source_fd, path.c_str(), &e.attr, AT_SYMLINK_NOFOLLOW) != 0) {
    LaterError(req, arrival, errno);
    return;
  }
  e.ino = s.nodes.Remember(e.attr, path);
  e.attr_timeout = s.config.attr_timeout;
  e.entry_timeout = s.config.entry_timeout;
  Later(req, arrival, [req, e] { fuse_reply_entry(req, &e); });
}

void Forget(fuse_req_t req, fuse_ino_t ino, std::uint64_t nlookup) {
  State(req).nodes.Forget(ino, nlookup);
  fuse_reply_none(req);
}

void ForgetMulti(fuse_req_t req, std::size_t count, fuse_forget_data* forgets) {
  for (std::size_t i = 0; i < count; ++i) State(req).nodes.Forget(forgets[i].ino, forgets[i].nlookup);
  fuse_reply_none(req);
}

void GetAttr(fuse_req_t req, fuse_ino_t ino, fuse_file_info* /*fi*/) {
  const TClock::time_point arrival = TClock::now();
  if (EndsHere(req, arrival)) return;
  TState& s = State(req);
  struct stat st;
  if (fstatat(s.source_fd, s.nodes.Get(ino).path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    LaterError(req, arrival, errno);
    return;
  }
  const double timeout = s.config.attr_timeout;
  Later(req, arrival, [req, st, timeout] { fuse_reply_attr(req, &st, timeout); });
}

void ReadLink(fuse_req_t req, fuse_ino_t ino) {
  TState& s = State(req);
  char target[PATH_MAX + 1];
  const ssize_t n = readlinkat(s.source_fd, s.nodes.Get(ino).path.c_str(), target, PATH_MAX);
  if (n < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  target[n] = '\0';
  fuse_reply_readlink(req, target);
}

// `fi` is the handler's alone: the reply takes a copy of it.
void OpenDir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  const TClock::time_point arrival = TClock::now();
  if (EndsHere(req, arrival)) return;
  TState& s = State(req);
  const TNode& node = s.nodes.Get(ino);
  if (FailsHere(req, arrival, node, TCall::kOpenDir)) return;
  const int fd = openat(s.source_fd, node.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    if (fd >= 0) close(fd);
    LaterError(req, arrival, error);
    return;
  }
  auto* open = new TOpenDir{dir, 0, nullptr};
  fi->fh = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(open));
  Later(req, arrival, [req, info = *fi, open] {
    if (fuse_reply_open(req, &info) != 0) {
      closedir(open->dir);
      delete open;
    }
  });
}

// The kernel reads one open directory one call at a time, each once the last
// is answered: its place in `d` is not shared.
void ReadDir(fuse_req_t req, fuse_ino_t ino, std::size_t size, off_t offset, fuse_file_info* fi) {
  const TClock::time_point arrival = TClock::now();
  if (EndsHere(req, arrival)) return;
  if (offset != 0 && FailsHere(req, arrival, State(req).nodes.Get(ino), TCall::kReadDir)) return;
  TOpenDir& d = OpenDirOf(fi);
  if (offset != d.offset) {
    seekdir(d.dir, offset);
    d.pending = nullptr;
    d.offset = offset;
  }
  // As long as the entries are: the kernel offers room for far more than
  // most directories hold (256 KiB), and zeroing it all would cost.
  std::vector<char> entries;
  for (;;) {
    errno = 0;
    dirent* entry = d.pending != nullptr ? d.pending : readdir(d.dir);
    if (entry == nullptr) {
      if (errno != 0 && entries.empty()) {
        LaterError(req, arrival, errno);
        return;
      }
      break;
    }
    struct stat st{};
    st.st_ino = entry->d_ino;
    st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    const off_t next = telldir(d.dir);
    const std::size_t used = entries.size();
    const std::size_t need = fuse_add_direntry(req, nullptr, 0, entry->d_name, nullptr, 0);
    if (need > size - used) {
      d.pending = entry;
      break;
    }
    entries.resize(used + need);
    fuse_add_direntry(req, entries.data() + used, need, entry->d_name, &st, next);
    d.pending = nullptr;
    d.offset = next;
  }
  Later(req, arrival, [req, bytes = std::move(entries)] { fuse_reply_buf(req, bytes.data(), bytes.size()); });
}

void ReleaseDir(fuse_req_t req, fuse_ino_t /*ino*/, fuse_file_info* fi) {
  const TClock::time_point arrival = TClock::now();
  TOpenDir* d = &OpenDirOf(fi);
  closedir(d->dir);
  delete d;
  LaterError(req, arrival, 0);
}

// Read-only: opening for writing fails as on a read-only server.
void Open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) {
    fuse_reply_err(req, EROFS);
    return;
  }
  TState& s = State(req);
  const int fd = openat(s.source_fd, s.nodes.Get(ino).path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fi->fh = static_cast<std::uint64_t>(fd);
  if (fuse_reply_open(req, fi) != 0) close(fd);
}

void Read(fuse_req_t req, fuse_ino_t /*ino*/, std::size_t size, off_t offset, fuse_file_info* fi) {
  std::vector<char> buffer(size);
  const ssize_t n = pread(static_cast<int>(fi->fh), buffer.data(), size, offset);
  if (n < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fuse_reply_buf(req, buffer.data(), static_cast<std::size_t>(n));
}

void Release(fuse_req_t req, fuse_ino_t /*ino*/, fuse_file_info* fi) {
  close(static_cast<int>(fi->fh));
  fuse_reply_err(req, 0);
}

void StatFs(fuse_req_t req, fuse_ino_t /*ino*/) {
  struct statvfs st;
  if (fstatvfs(State(req).source_fd, &st) != 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fuse_reply_statfs(req, &st);
}

// Every writing call fails: the mount is read-only.
void SetAttr(fuse_req_t req, fuse_ino_t, struct stat*, int, fuse_file_info*) { fuse_reply_err(req, EROFS); }

// libfuse before 3.17 never passes FUSE_PARALLEL_DIROPS on to the kernel,
// which then serializes the lookups and reads of each directory: one client
// thread at a time would wait in a directory. The INIT reply gets the flag on
// its way out, once the kernel has offered it.
std::atomic<std::uint64_t> init_unique{0};

ssize_t ReadRequest(int fd, void* buf, std::size_t len, void* /*userdata*/) {
  const ssize_t n = read(fd, buf, len);
  if (n >= static_cast<ssize_t>(sizeof(fuse_in_header) + sizeof(fuse_init_in))) {
    const auto* in = static_cast<const fuse_in_header*>(buf);
    const auto* init = reinterpret_cast<const fuse_init_in*>(in + 1);
    if (in->opcode == FUSE_INIT && (init->flags & FUSE_PARALLEL_DIROPS) != 0) init_unique = in->unique;
  }
  return n;
}

ssize_t WriteReply(int fd, iovec* iov, int count, void* /*userdata*/) {
  const std::uint64_t unique = init_unique;
  if (unique != 0 && count >= 2 && iov[0].iov_len >= sizeof(fuse_out_header) &&
      iov[1].iov_len >= offsetof(fuse_init_out, flags) + sizeof(std::uint32_t)) {
    const auto* out = static_cast<const fuse_out_header*>(iov[0].iov_base);
    if (out->unique == unique && out->error == 0) {
      static_cast<fuse_init_out*>(iov[1].iov_base)->flags |= FUSE_PARALLEL_DIROPS;
      init_unique = 0;
    }
  }
  return writev(fd, iov, count);
}

fuse_lowlevel_ops Operations() {
  fuse_lowlevel_ops ops{};
  ops.init = Init;
  ops.lookup = Lookup;
  ops.forget = Forget;
  ops.forget_multi = ForgetMulti;
  ops.getattr = GetAttr;
  ops.setattr = SetAttr;
  ops.readlink = ReadLink;
  ops.opendir = OpenDir;
  ops.readdir = ReadDir;
  ops.releasedir = ReleaseDir;
  ops.open = Open;
  ops.read = Read;
  ops.release = Release;
  ops.statfs = StatFs;
  return ops;
}

// A whole decimal number no greater than `max`.
std::optional<std::uint64_t> Number(std::string_view text, std::uint64_t max) {
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || n > max) return std::nullopt;
  return n;
}

// REL:CALL:ERRNO, split at the last two colons (REL may hold colons); says
// on stderr what is wrong with it.
std::optional<TFailure> ParseFailure(std::string_view text) {
  const std::size_t second = text.rfind(':');
  const std::size_t first = second == std::string_view::npos || second == 0 ? second : text.rfind(':', second - 1);
  if (first == std::string_view::npos || first == 0 || first == second) {
    std::fprintf(stderr, "latency_fs: fail=%.*s: not REL:CALL:ERRNO\n", static_cast<int>(text.size()), text.data());
    return std::nullopt;
  }
  TFailure f;
  f.option = std::string(text);
  f.dir = std::string(text.substr(0, first));
  const std::string_view call = text.substr(first + 1, second - first - 1);
  const std::optional<std::uint64_t> error = Number(text.substr(second + 1), 511);
  const char* wrong = nullptr;
  if (call == "opendir") {
    f.call = TCall::kOpenDir;
  } else if (call == "readdir") {
    f.call = TCall::kReadDir;
  } else if (call == "lookup") {
    f.call = TCall::kLookup;
  } else {
    wrong = "CALL is none of opendir, readdir, lookup";
  }
  if (f.dir.front() == '/') wrong = "REL is not relative to SOURCE";
  // The kernel takes ENOSYS for "not implemented" and stops asking; above
  // 511 it refuses the reply.
  if (!error || *error == 0 || *error == ENOSYS) wrong = "ERRNO is not an error number from 1 to 511 other than ENOSYS";
  if (wrong != nullptr) {
    std::fprintf(stderr, "latency_fs: fail=%.*s: %s\n", static_cast<int>(text.size()), text.data(), wrong);
    return std::nullopt;
  }
  f.error = static_cast<int>(*error);
  return f;
}

enum { kKeyFail, kKeyStopAfter };

// The first argument that is no option is SOURCE; the next, the mount point,
// is left for fuse_parse_cmdline. Each fail= adds a failure; a malformed one
// or a malformed stop_after= ends the parse (-1).
int TakeArgument(void* data, const char* arg, int key, fuse_args* /*outargs*/) {
  auto* config = static_cast<TConfig*>(data);
  const std::string_view text = arg;
  switch (key) {
    case FUSE_OPT_KEY_NONOPT:
      if (config->source != nullptr) return 1;
      config->source = strdup(arg);
      return 0;
    case kKeyFail: {
      std::optional<TFailure> failure = ParseFailure(text.substr(text.find('=') + 1));
      if (!failure) return -1;
      config->failures.push_back(std::move(*failure));
      return 0;
    }
    case kKeyStopAfter:
      config->stop_after = Number(text.substr(text.find('=') + 1), UINT64_MAX);
      if (config->stop_after) return 0;
      std::fprintf(stderr, "latency_fs: %s: not a number of calls\n", arg);
      return -1;
    default:
      return 1;
  }
}

// Each failure's directory by its inode, and SOURCE's own; false (said on
// stderr) when a failure names no directory of SOURCE.
bool FindDirectories(TState& s) {
  struct stat st;
  if (fstat(s.source_fd, &st) != 0) {
    std::perror(s.config.source);
    return false;
  }
  s.nodes.SetRoot(st);
  for (TFailure& f : s.config.failures) {
    const bool found = fstatat(s.source_fd, f.dir.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!found || !S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "latency_fs: fail=%s: REL in SOURCE: %s\n", f.option.c_str(),
                   found ? "not a directory" : std::strerror(errno));
      return false;
    }
    f.dev = st.st_dev;
    f.ino = st.st_ino;
  }
  return true;
}

void Usage(const char* program) {
  std::printf("usage: %s [-f] [-d] [-o delay_us=N,entry_timeout=S,attr_timeout=S,max_threads=N]\n"
              "       [-o fail=REL:CALL:ERRNO]... [-o stop_after=N] SOURCE MOUNTPOINT\n\n",
              program);
  std::printf("    -o delay_us=N        answer lookups, getattrs and directory calls N microseconds late (300)\n"
              "    -o entry_timeout=S   seconds a name is trusted (60)\n"
              "    -o attr_timeout=S    seconds attributes are trusted (0)\n"
              "    -o max_threads=N     handler threads at most (16)\n"
              "    -o fail=REL:CALL:ERRNO  the directory REL of SOURCE answers CALL (opendir, readdir\n"
              "                         past its first batch, lookup of a name in it) with error ERRNO\n"
              "    -o stop_after=N      answer N lookups, getattrs, opendirs and readdirs, then end\n"
              "                         at the next without unmounting\n");
  fuse_cmdline_help();
  fuse_lowlevel_help();
}

}  // namespace

int main(int argc, char** argv) {
  fuse_args args{argc, argv, 0};
  auto state = std::make_unique<TState>();
  fuse_cmdline_opts opts{};
  // What parsing allocates goes on every way out, a refused option's too.
  struct TRelease {
    fuse_args& args;
    char*& source;
    char*& mountpoint;
    ~TRelease() {
      std::free(source);
      std::free(mountpoint);
      fuse_opt_free_args(&args);
    }
  } release{args, state->config.source, opts.mountpoint};
  const fuse_opt options[] = {
      {"delay_us=%u", offsetof(TConfig, delay_us), 0},
      {"entry_timeout=%lf", offsetof(TConfig, entry_timeout), 0},
      {"attr_timeout=%lf", offsetof(TConfig, attr_timeout), 0},
      {"-h", offsetof(TConfig, help), 1},
      {"--help", offsetof(TConfig, help), 1},
      // FUSE_OPT_KEY spelt out: the macro's -1U, widened unmarked, trips clang's warning.
      {"fail=", static_cast<unsigned long>(-1U), kKeyFail},
      {"stop_after=", static_cast<unsigned long>(-1U), kKeyStopAfter},
      {nullptr, 0, 0},
  };
  if (fuse_opt_parse(&args, &state->config, options, TakeArgument) != 0) return 1;
  if (state->config.help != 0) {
    Usage(argv[0]);
    return 0;
  }
  // The defaults, before the caller's own options so that theirs win.
  fuse_opt_insert_arg(&args, 1, "-omax_threads=16,default_permissions,allow_other,ro,fsname=latency_fs");
  if (fuse_parse_cmdline(&args, &opts) != 0) return 1;
  if (state->config.source == nullptr || opts.mountpoint == nullptr) {
    Usage(argv[0]);
    return 1;
  }
  // Opened before the daemon moves to /: a relative SOURCE works too.
  state->source_fd = open(state->config.source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (state->source_fd < 0) {
    std::perror(state->config.source);
    return 1;
  }
  if (!FindDirectories(*state)) return 1;
  const fuse_lowlevel_ops ops = Operations();
  fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, state.get());
  if (session == nullptr) return 1;
  int status = 1;
  if (fuse_set_signal_handlers(session) == 0) {
    // fuse_daemonize returns in the background process once the mount exists,
    // and its parent exits only then.
    const fuse_custom_io io{WriteReply, ReadRequest, nullptr, nullptr};
    if (fuse_session_mount(session, opts.mountpoint) == 0 &&
        fuse_session_custom_io(session, &io, fuse_session_fd(session)) == 0) {
      fuse_daemonize(opts.foreground);
      // The timer thread's waits of a few hundred microseconds end when
      // asked, not 50 later; it inherits the slack.
      prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
      state->replies.Start(state->config.delay_us);
      fuse_loop_config* loop = fuse_loop_cfg_create();
      fuse_loop_cfg_set_max_threads(loop, opts.max_threads);
      // Idle threads stay: a burst of calls finds them waiting.
      fuse_loop_cfg_set_idle_threads(loop, opts.max_idle_threads != UINT_MAX ? opts.max_idle_threads
                                                                              : opts.max_threads);
      fuse_loop_cfg_set_clone_fd(loop, static_cast<unsigned>(opts.clone_fd));
      status = opts.singlethread ? fuse_session_loop(session) : fuse_session_loop_mt(session, loop);
      // The loop has joined its handlers: no reply joins the queue any more,
      // and the kernel's channel is still open for those in it.
      state->replies.Stop();
      fuse_loop_cfg_destroy(loop);
      fuse_session_unmount(session);
    }
    fuse_remove_signal_handlers(session);
  }
  fuse_session_destroy(session);
  close(state->source_fd);
  return status != 0 ? 1 : 0;
}
