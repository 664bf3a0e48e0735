// Real files and trees in temporary folders, runs as an unprivileged user, and
// the message a call fails with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::test {

// A fresh folder below the system's temporary folder, removed with all it
// holds (whatever its depth or permissions) when the object goes.
class TTempDir {
 public:
  TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  ~TTempDir();

  // The folder's path, ending in the platform's separator.
  const std::string& prefix() const { return prefix_; }
  // prefix() + relative, each "/" in it the platform's separator.
  std::string operator/(std::string_view relative) const;

 private:
  std::string prefix_;
};

// On every platform:

// Writes `content` to `path`, replacing it; fails the test when it cannot.
void WriteFile(const std::string& path, std::string_view content);
// The whole content of `path`; fails the test when it cannot be read.
std::string ReadFile(const std::string& path);
void MakeDir(const std::string& path);
// Sets the modification time of `path` to `unix_seconds` (not following links).
void SetMTime(const std::string& path, long long unix_seconds);
// Splits a listing into its lines, checking that every line ends in CR LF.
std::vector<std::string> Lines(const std::string& text);
// Whether anything (a dangling link too) is at `path`.
bool Exists(const std::string& path);
// Whether `path` is a directory (through a link too).
bool IsDirectory(const std::string& path);
// The names in the directory `dir` in the order the system enumerates them,
// without "." and "..".
std::vector<std::string> EntryNames(const std::string& dir);
// Removes the file `path`.
void RemoveFile(const std::string& path);
// Removes `path` and everything below it, however deep.
void RemoveTree(const std::string& path);
// The message of what `f` throws; empty when it returns.
template <typename F>
std::string FailureOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

#ifdef _WIN32
// On Windows (more in test_support_win32.h):

// Sets the attributes (FILE_ATTRIBUTE_*) of `path`; fails the test when it cannot.
void SetAttributes(const std::string& path, std::uint32_t attributes);
#else
// On POSIX systems:

void MakeLink(const std::string& target, const std::string& path);

// The environment variable `name` set to `value` (unset for null) while the
// object lives, then as it was, however the test ends.
class TEnvironment {
 public:
  TEnvironment(const char* name, const char* value);
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;
  ~TEnvironment();

 private:
  std::string name_;
  bool was_set_ = false;
  std::string before_;
};

// Makes directories named `component` one in the other below `root` until
// their path below it is longer than `length`, and an empty file `file` in
// the deepest; the directories' path, relative to `root`, ending in "/".
// Made relative to each other, since the whole path passes PATH_MAX.
std::string MakeDeepDirs(const std::string& root, const std::string& component, std::size_t length,
                         const std::string& file);
// The program's settings file below the configuration folder `config`.
std::string SettingsFile(const TTempDir& config);
// Puts `text` into that file (making its folder), as an earlier run or the
// user left it.
void StoreSettings(const TTempDir& config, std::string_view text);

// The process's address space in bytes, as the kernel counts it against
// RLIMIT_AS; 0 when it cannot be read.
unsigned long long AddressSpace();
// Whether the program runs under a sanitizer, which reserves terabytes of
// address space at start and needs descriptors of its own for its checks:
// a test that takes either away from the process cannot run then.
bool UnderSanitizer();

// Runs `body` in a child process as an unprivileged user (nobody) when the
// tests run as root, and as the current user otherwise; returns its exit
// status. `body` reports failures by its return value.
int RunUnprivileged(int (*body)(const std::string& arg), const std::string& arg);

// A folder of compiled locales for LOCPATH, made once per test program:
// ja_JP.SJIS (Shift-JIS) and ja_JP.EUC-JP; fails the test when it cannot.
const std::string& JapaneseLocales();

// Runs `argv` with `env` ("NAME=value" to set, "NAME" to unset) applied to a
// copy of the environment, standard input empty; returns the exit
// status and fills `out` and `err` with what it printed.
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string& out,
               std::string& err);

// `source_dir` seen through latency_fs (tests/latency_fs.cpp), a stand-in for
// a file server: every lookup, attribute fetch and directory read through the
// mount waits `delay_us` microseconds first, names are trusted for a minute,
// attributes never, and other users meet the source's permission bits.
// `options` are more of latency_fs's -o options, comma-separated: a server
// that misbehaves ("fail=sub:readdir:5,stop_after=20"). The mount is in a
// fresh folder; when the object goes it is unmounted (detached when busy,
// its daemon then killed), whether its daemon lives or has ended, the daemon
// is waited for and the folder removed. Fails the test when the mount cannot
// be made or its daemon does not end. Check Unavailable() first.
class TLatencyMount {
 public:
  TLatencyMount(const std::string& source_dir, unsigned delay_us, const std::string& options = "");
  TLatencyMount(const TLatencyMount&) = delete;
  TLatencyMount& operator=(const TLatencyMount&) = delete;
  ~TLatencyMount();

  // The mount point, ending in "/".
  const std::string& prefix() const { return prefix_; }
  // prefix() + relative.
  std::string operator/(std::string_view relative) const { return prefix_ + std::string(relative); }

  // Why no mount can be made here (not root, no /dev/fuse, latency_fs not
  // built), for GTEST_SKIP(); empty when one can.
  static std::string Unavailable();
  // The daemon's program, where this build puts it; empty when not built.
  static const char* Program();
  // Whether a latency_fs (a FUSE file system) is mounted on `dir`.
  static bool IsMounted(const std::string& dir);

 private:
  std::string prefix_;
  bool mounted_ = false;
  int daemon_ = -1;  // a pidfd of the process serving the mount
};
#endif

}  // namespace kestrum::test
