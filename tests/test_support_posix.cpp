#include "test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/pidfd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace kestrum::test {
namespace {

// The names in the open directory `fd` but "." and "..", read from its start.
std::vector<std::string> NamesIn(int fd) {
  std::vector<std::string> names;
  DIR* dir = fdopendir(dup(fd));
  if (dir == nullptr) return names;
  rewinddir(dir);
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Removes everything below the open directory `fd`, then closes it. The
// directories in a directory below are moved up into `fd` before it goes, so
// that a tree of any depth takes two descriptors and no deep stack.
void RemoveBelow(int fd) {
  unsigned moved = 0;
  for (bool again = true; again;) {
    again = false;
    for (const std::string& name : NamesIn(fd)) {
      if (unlinkat(fd, name.c_str(), 0) == 0) continue;
      fchmodat(fd, name.c_str(), 0700, 0);
      const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) continue;
      for (const std::string& inner : NamesIn(child)) {
        if (unlinkat(child, inner.c_str(), 0) == 0) continue;
        // A directory moves to another parent only where it may be written.
        fchmodat(child, inner.c_str(), 0700, 0);
        const std::string up = ".removed-" + std::to_string(moved++);
        // Another round takes what moved up; nothing that stays is tried again.
        if (renameat(child, inner.c_str(), fd, up.c_str()) == 0) again = true;
      }
      close(child);
      unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
  }
  close(fd);
}

std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// The process whose last argument is `mount_dir`: the daemon latency_fs left
// serving the mount there (its first process has exited); 0 when none is.
pid_t ServerOf(const std::string& mount_dir) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  pid_t server = 0;
  while (const dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    const int fd = open(("/proc/" + std::string(e->d_name) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // The arguments, each ended by a NUL.
    std::string args = Drain(fd);
    if (args.empty() || args.back() != '\0') continue;
    args.pop_back();
    if (args.substr(args.rfind('\0') + 1) == mount_dir) {
      server = static_cast<pid_t>(pid);
      break;
    }
  }
  closedir(proc);
  return server;
}

}  // namespace

TTempDir::TTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/kestrum-test-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  // Readable by the unprivileged user of RunUnprivileged.
  chmod(templ.c_str(), 0755);
  prefix_ = templ + "/";
}

TTempDir::~TTempDir() { RemoveTree(prefix_); }

std::string TTempDir::operator/(std::string_view relative) const { return prefix_ + std::string(relative); }

std::string SettingsFile(const TTempDir& config) { return config / "Halvorwick/Kestrum.conf"; }

void StoreSettings(const TTempDir& config, std::string_view text) {
  if (!Exists(config / "Halvorwick")) MakeDir(config / "Halvorwick");
  WriteFile(SettingsFile(config), text);
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> EntryNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

void RemoveTree(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    unlink(path.c_str());
    return;
  }
  RemoveBelow(fd);
  rmdir(path.c_str());
}

void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!f) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) ADD_FAILURE() << "cannot read " << path;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) ADD_FAILURE() << "mkdir " << path << ": " << std::strerror(errno);
}

void MakeLink(const std::string& target, const std::string& path) {
  if (symlink(target.c_str(), path.c_str()) != 0) ADD_FAILURE() << "symlink " << path << ": " << std::strerror(errno);
}

TEnvironment::TEnvironment(const char* name, const char* value) : name_(name) {
  if (const char* now = std::getenv(name)) {
    was_set_ = true;
    before_ = now;
  }
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

TEnvironment::~TEnvironment() {
  if (was_set_) {
    setenv(name_.c_str(), before_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

std::string MakeDeepDirs(const std::string& root, const std::string& component, std::size_t length,
                         const std::string& file) {
  std::string relative;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0 && relative.size() <= length) {
    if (mkdirat(fd, component.c_str(), 0755) != 0) {
      ADD_FAILURE() << "mkdirat " << root << relative << component << ": " << std::strerror(errno);
      break;
    }
    const int next = openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    relative += component + "/";
  }
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << root << relative << ": " << std::strerror(errno);
    return relative;
  }
  const int made = openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (made < 0) ADD_FAILURE() << "cannot make " << root << relative << file << ": " << std::strerror(errno);
  if (made >= 0) close(made);
  close(fd);
  return relative;
}

void SetMTime(const std::string& path, long long unix_seconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unix_seconds), 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    ADD_FAILURE() << "utimensat " << path << ": " << std::strerror(errno);
  }
}

unsigned long long AddressSpace() {
  FILE* const status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  unsigned long long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib * 1024;
}

bool UnderSanitizer() { return AddressSpace() > (1ULL << 40); }

int RunUnprivileged(int (*body)(const std::string& arg), const std::string& arg) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
      if (geteuid() == 0) _exit(101);
    }
    _exit(body(arg));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string& out,
               std::string& err) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    for (const std::string& e : env) {
      if (e.find('=') == std::string::npos) {
        unsetenv(e.c_str());
      } else {
        putenv(const_cast<char*>(e.c_str()));
      }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execve(args[0], args.data(), environ);
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Small outputs only: the child's stderr cannot fill its pipe while stdout is drained.
  out = Drain(out_pipe[0]);
  err = Drain(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const std::string& JapaneseLocales() {
  // Made once and left for the program's lifetime: removed at its exit.
  static TTempDir* const folder = [] {
    auto* dir = new TTempDir;
    std::atexit([] { delete folder; });
    for (const auto& [charmap, name] : {std::pair{"SHIFT_JIS", "ja_JP.SJIS"}, std::pair{"EUC-JP", "ja_JP.EUC-JP"}}) {
      std::string out;
      std::string err;
      const int status = RunProgram({"/usr/bin/localedef", "--no-warnings=ascii", "-i", "ja_JP", "-f", charmap,
                                     *dir / name},
                                    {}, out, err);
      EXPECT_EQ(status, 0) << "localedef " << name << ": " << err;
    }
    return dir;
  }();
  return folder->prefix();
}

#ifndef KESTRUM_LATENCY_FS
#define KESTRUM_LATENCY_FS ""
#endif

const char* TLatencyMount::Program() { return KESTRUM_LATENCY_FS; }

bool TLatencyMount::IsMounted(const std::string& dir) {
  constexpr long kFuseMagic = 0x65735546;
  struct statfs st;
  return statfs(dir.c_str(), &st) == 0 && st.f_type == kFuseMagic;
}

std::string TLatencyMount::Unavailable() {
  if (geteuid() != 0) return "mounting latency_fs for every user (allow_other) needs root";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return std::string("no usable /dev/fuse: ") + std::strerror(errno);
  if (*Program() == '\0') return "latency_fs was not built (libfuse3 missing)";
  if (access(Program(), X_OK) != 0) return std::string("latency_fs not found at ") + Program();
  return "";
}

TLatencyMount::TLatencyMount(const std::string& source_dir, unsigned delay_us, const std::string& options) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/kestrum-mount-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  // Reachable by the unprivileged user of RunUnprivileged.
  chmod(templ.c_str(), 0755);
  prefix_ = templ + "/";
  std::vector<std::string> argv = {Program(), "-o", "delay_us=" + std::to_string(delay_us)};
  if (!options.empty()) argv.insert(argv.end(), {"-o", options});
  argv.insert(argv.end(), {source_dir, templ});
  std::string out;
  std::string err;
  // Without -f the daemon's parent exits once the mount is there.
  const int status = RunProgram(argv, {}, out, err);
  mounted_ = status == 0 && IsMounted(templ);
  if (!mounted_) {
    ADD_FAILURE() << "latency_fs " << source_dir << " " << templ << ": status " << status << ": " << err;
    return;
  }
  const pid_t server = ServerOf(templ);
  daemon_ = server > 0 ? pidfd_open(server, 0) : -1;
  if (daemon_ < 0) ADD_FAILURE() << "no latency_fs process serves " << templ;
}

// umount2 without force waits for no call in progress. A busy mount (a test
// that left a file open in it) is detached instead, and its daemon, which
// would serve it until the last file is closed, is killed; one that ended of
// itself (stop_after) is gone already. Either way the daemon is waited for:
// no test leaves a mount or a process behind.
TLatencyMount::~TLatencyMount() {
  if (prefix_.empty()) return;
  const std::string dir = prefix_.substr(0, prefix_.size() - 1);
  bool detached = false;
  if (mounted_ && umount2(dir.c_str(), 0) != 0) {
    detached = true;
    if (umount2(dir.c_str(), MNT_DETACH) != 0) ADD_FAILURE() << "umount " << dir << ": " << std::strerror(errno);
  }
  if (daemon_ >= 0) {
    if (detached) pidfd_send_signal(daemon_, SIGKILL, nullptr, 0);
    pollfd ended{daemon_, POLLIN, 0};
    // A bound only so that a daemon that hangs fails this test, not the run.
    if (poll(&ended, 1, 60000) != 1) {
      ADD_FAILURE() << "latency_fs serving " << dir << " did not end";
      pidfd_send_signal(daemon_, SIGKILL, nullptr, 0);
      poll(&ended, 1, -1);
    }
    close(daemon_);
  }
  rmdir(dir.c_str());
}

}  // namespace kestrum::test
