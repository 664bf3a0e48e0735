#include "app/startup.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

#include <gtest/gtest.h>

#include "listing/directory_hook.h"
#include "platform/local_text.h"
#include "test_support.h"

namespace kestrum {
namespace {

using test::MakeDir;
using test::ReadFile;
using test::RunProgram;
using test::TTempDir;
using test::WriteFile;

// No display: the program runs without its window.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
// A display where no window is seen.
const std::vector<std::string> kOffscreen = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=offscreen"};

struct TRun {
  int status;
  std::string out;
  std::string err;
};

class StartupTest : public ::testing::Test {
 protected:
  // Runs the program with `args`, its settings in the test's own folder.
  // With `program_given`, args[0] is the program to run (one that runs ours).
  TRun Kestrum(std::vector<std::string> args, const std::vector<std::string>& display = kNoDisplay,
               bool program_given = false) const {
    if (!program_given) args.insert(args.begin(), KESTRUM_BINARY);
    std::vector<std::string> env = {"TZ=UTC", "LC_ALL=C.UTF-8", "XDG_CONFIG_HOME=" + config_.prefix(),
                                    "XDG_RUNTIME_DIR=" + runtime_.prefix()};
    env.insert(env.end(), display.begin(), display.end());
    TRun run;
    run.status = RunProgram(args, env, run.out, run.err);
    return run;
  }

  void Store(std::string_view text) const { test::StoreSettings(config_, text); }

  TTempDir tree_;
  TTempDir out_;
  TTempDir config_;
  // The toolkit's runtime folder, which it takes only when none but its user
  // may enter it (else it makes one in TMPDIR and leaves it there).
  TTempDir runtime_;
  const std::string csv_ = out_ / "list.csv";
  const std::string settings_file_ = test::SettingsFile(config_);

  void SetUp() override {
    chmod(runtime_.prefix().c_str(), 0700);
    WriteFile(tree_ / "file one.txt", "123");
    WriteFile(tree_ / ".hidden", "");
    MakeDir(tree_ / "sub");
    WriteFile(tree_ / "sub/deeper", "");
    for (const char* name : {"file one.txt", ".hidden"}) test::SetMTime(tree_ / name, 1700000000);
  }

  // The default choices: hidden, system and read-only kinds; time and size; no descent.
  std::vector<std::string> DefaultListing() const {
    std::vector<std::string> lines = test::Lines(ReadFile(csv_));
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  const std::vector<std::string> expected_ = {"\"file one.txt\",\"2023/11/14 22:13\",3",
                                              ".hidden,\"2023/11/14 22:13\",0"};
};

TEST_F(StartupTest, TwoArgumentsWriteTheListingAndExitZero) {
  const TRun run = Kestrum({tree_.prefix(), csv_});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(DefaultListing(), expected_);
  // A batch run stores nothing.
  EXPECT_FALSE(test::Exists(settings_file_));
}

TEST_F(StartupTest, BatchRunTakesTheStoredChoicesWithOrWithoutAWindow) {
  // Hidden entries left out, no time, attributes, descending.
  const std::string stored = "[Search]\nHide=0\n[Output]\nTime=0\nAttr=1\n[Option]\nSubfolder=1\n";
  Store(stored);
  for (const auto& display : {kNoDisplay, kOffscreen}) {
    SCOPED_TRACE(display.back());
    std::remove(csv_.c_str());
    const TRun run = Kestrum({tree_.prefix(), csv_}, display);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DefaultListing(), (std::vector<std::string>{"\"file one.txt\",3,", "deeper,0,"}));
    EXPECT_EQ(ReadFile(settings_file_), stored);
  }
}

TEST_F(StartupTest, StoreThatCannotBeLoadedFailsTheRunWithoutAWindow) {
  Store("[Display]\nTop=1, 2\n");
  const TRun run = Kestrum({tree_.prefix(), csv_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "'Top' のデータ型が不正です.\n");
  EXPECT_FALSE(test::Exists(csv_));
}

TEST_F(StartupTest, ArgumentsAfterTheSecondAndEmptyOnesAreIgnored) {
  EXPECT_EQ(Kestrum({"", tree_.prefix(), "", csv_, "extra", "more"}).status, 0);
  EXPECT_EQ(DefaultListing(), expected_);
}

TEST_F(StartupTest, FailureIsShownOnStandardErrorWithExitOne) {
  const std::string bad = out_ / "missing/list.csv";
  const TRun run = Kestrum({tree_.prefix(), bad});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ファイル " + bad + " を作成できません.\n");
}

TEST_F(StartupTest, FewerThanTwoArgumentsWithoutADisplaySayWhatIsMissing) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {tree_.prefix()}, {"", tree_.prefix()}}) {
    const TRun run = Kestrum(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kestrum: no display for the window; without one, give a directory and an output file\n");
  }
}

TEST_F(StartupTest, DisplayThatIsNamedButNotThereIsNoDisplay) {
  const std::vector<std::string> gone[] = {
      {"DISPLAY=:4711", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},                  // a stale variable
      {"DISPLAY", "WAYLAND_DISPLAY=kestrum-no-compositor", "QT_QPA_PLATFORM"},  // nothing in XDG_RUNTIME_DIR
      {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=no-such-plugin"},
  };
  for (const auto& display : gone) {
    SCOPED_TRACE(display[0] + " " + display[1] + " " + display[2]);
    std::remove(csv_.c_str());
    const TRun run = Kestrum({tree_.prefix(), csv_}, display);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(DefaultListing(), expected_);

    const TRun alone = Kestrum({}, display);
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.err, "kestrum: no display for the window; without one, give a directory and an output file\n");
  }
}

TEST_F(StartupTest, ArgumentsAreTheProgramsOwnWithOrWithoutADisplay) {
  for (const auto& display : {kNoDisplay, kOffscreen}) {
    SCOPED_TRACE(display.back());
    // "-platform" is the directory to list: nothing there, an empty listing.
    std::remove(csv_.c_str());
    TRun run = Kestrum({"-platform", csv_}, display);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(csv_), "");
    run = Kestrum({tree_.prefix(), csv_, "-platform"}, display);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DefaultListing(), expected_);
  }
}

TEST_F(StartupTest, PathBytesThatAreNoTextAreListedWithOrWithoutADisplay) {
  const std::string odd = tree_ / "d\xff/";
  MakeDir(odd);
  WriteFile(odd + "inner.txt", "");
  test::SetMTime(odd + "inner.txt", 1700000000);
  const std::string out = out_ / "o\xfe.csv";
  for (const auto& display : {kNoDisplay, kOffscreen}) {
    SCOPED_TRACE(display.back());
    std::remove(out.c_str());
    const TRun run = Kestrum({odd, out}, display);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(out), "inner.txt,\"2023/11/14 22:13\",0\r\n");
  }
}

TEST_F(StartupTest, FileSizeLimitFailsTheRunWithItsMessage) {
  for (int i = 0; i < 40; ++i) WriteFile(tree_ / ("file" + std::to_string(i)), "");
  const TRun run = Kestrum({"/usr/bin/prlimit", "--fsize=100", KESTRUM_BINARY, tree_.prefix(), csv_}, kNoDisplay,
                           /*program_given=*/true);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ストリームへの書き込みエラー.\n");
  EXPECT_EQ(ReadFile(csv_).size(), 100u);
}

TEST_F(StartupTest, MessagesComeInTheLocalesCharacterSet) {
  struct TCase {
    const char* locale;
    std::string name;     // 表 in its character set
    std::string before;   // "ファイル "
    std::string after;    // " を作成できません"
  };
  const TCase cases[] = {
      {"ja_JP.SJIS", "\x95\x5c", "\x83\x74\x83\x40\x83\x43\x83\x8b\x20",
       "\x20\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1"},
      {"ja_JP.EUC-JP", "\xc9\xbd", "\xa5\xd5\xa5\xa1\xa5\xa4\xa5\xeb\x20",
       "\x20\xa4\xf2\xba\xee\xc0\xae\xa4\xc7\xa4\xad\xa4\xde\xa4\xbb\xa4\xf3"},
      {"C.UTF-8", "表", "ファイル ", " を作成できません"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.locale);
    const std::string bad = out_ / (c.name + "/list.csv");
    const TRun run = Kestrum({tree_.prefix(), bad},
                             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LOCPATH=" + test::JapaneseLocales(),
                              std::string("LC_ALL=") + c.locale});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.before + bad + c.after + ".\n");
  }
}

// Memory that runs out in an unattended run: here the address space left is
// too small for a reading thread's stack, so the walk cannot start.
TEST_F(StartupTest, MemoryThatRunsOutGivesTheMessageAndStatusOne) {
  if (test::UnderSanitizer()) GTEST_SKIP() << "a sanitizer holds the address space: no limit can be set on it";
  WriteFile(csv_, "old");
  int err_pipe[2];
  ASSERT_EQ(pipe2(err_pipe, O_CLOEXEC), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err_pipe[1], 2);
    setenv("XDG_CONFIG_HOME", config_.prefix().c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
    std::string dir = tree_.prefix();
    std::string out = csv_;
    char program[] = "kestrum";
    char* argv[] = {program, dir.data(), out.data(), nullptr};
    const rlimit limit{test::AddressSpace() + (std::size_t{4} << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(100);
    _exit(RunApplication(3, argv));
  }
  close(err_pipe[1]);
  std::string err;
  char buffer[512];
  for (ssize_t n; (n = read(err_pipe[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<std::size_t>(n));
  close(err_pipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(err, "メモリが不足しています.\n");
  EXPECT_EQ(ReadFile(csv_), "");
}

// An unattended run without a display in a child process of the test
// program, held as it starts `held`: it writes a byte to `reached` there and
// waits for one on `release`. Its standard error is whatever the caller made it.
[[noreturn]] void RunHeldWithoutWindow(const std::string& config, std::string dir, std::string out,
                                       const std::string& held, int reached, int release) {
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
  SetDirectoryHook([&held, reached, release](const std::string& prefix) {
    if (prefix != held) return;
    char byte = 1;
    if (write(reached, &byte, 1) != 1 || read(release, &byte, 1) != 1) _exit(101);
  });
  char program[] = "kestrum";
  char* argv[] = {program, dir.data(), out.data(), nullptr};
  _exit(RunApplication(3, argv));
}

// A child of RunHeldWithoutWindow, and the parent's ends of its pipes.
struct THeldChild {
  pid_t pid = -1;
  int reached = -1;
  int release = -1;
  int terminal = -1;  // the terminal's master side, when the child has one

  // Starts the child listing `tree` into `csv` with the settings in `config`,
  // held at `held`, on a terminal `columns` wide, or (0) with standard error into `err`.
  THeldChild(const std::string& config, const std::string& tree, const std::string& held, const std::string& csv,
             int columns, int err) {
    int to_parent[2];
    int to_child[2];
    if (pipe(to_parent) != 0 || pipe(to_child) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    pid = columns > 0 ? forkpty(&terminal, nullptr, nullptr, &size) : fork();
    if (pid == 0) {
      if (columns == 0) dup2(err, 2);
      RunHeldWithoutWindow(config, tree, csv, held, to_parent[1], to_child[0]);
    }
    close(to_parent[1]);
    close(to_child[0]);
    reached = to_parent[0];
    release = to_child[1];
    if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  }
  THeldChild(const THeldChild&) = delete;
  THeldChild& operator=(const THeldChild&) = delete;
  ~THeldChild() {
    for (const int fd : {reached, release, terminal}) {
      if (fd >= 0) close(fd);
    }
  }

  // Whether the child has reached the held directory.
  bool Reached() const {
    char byte = 0;
    return read(reached, &byte, 1) == 1;
  }

  void Release() const {
    const char byte = 1;
    EXPECT_EQ(write(release, &byte, 1), 1);
  }

  // Reads what the terminal shows until `until` holds of it (or the child
  // has closed it: the end), within ten seconds.
  void ReadTerminal(std::string& shown, const std::function<bool(const std::string&)>& until) const {
    char buffer[4096];
    while (!until(shown)) {
      pollfd ready{terminal, POLLIN, 0};
      if (poll(&ready, 1, 10000) != 1) {
        ADD_FAILURE() << "the terminal showed no more; so far: " << shown;
        return;
      }
      const ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n <= 0) return;  // EIO once the child has closed its side
      shown.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // The child's exit status; -1 when it did not exit.
  int Wait() const {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A run without a window that takes longer than half a second: on a
// terminal its progress line is rewritten in place on standard error (the
// count, and the directory where it fits the terminal's width) and erased
// at the end; into a file, standard error stays empty. Each run is held as
// it starts "sub", the one into a file until a terminal has shown its line,
// which is half a second after a later start.
TEST_F(StartupTest, LongRunShowsItsProgressLineOnATerminalOnly) {
  Store("[Option]\nSubfolder=1\n");
  const std::string sub = tree_ / "sub/";
  const std::string err_path = out_ / "err.txt";
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(err, 0);
  const std::string file_csv = out_ / "file.csv";
  THeldChild into_file(config_.prefix(), tree_.prefix(), sub, file_csv, 0, err);
  close(err);
  ASSERT_TRUE(into_file.Reached());

  struct TCase {
    int columns;
    std::string line;  // between the carriage return and the erasure
  };
  // Two entries listed in the tree's top; the line fits in one column less than the width.
  ASSERT_LT(sub.size() + 2, 199u);
  ASSERT_GT(sub.size() + 2, 19u);
  const TCase cases[] = {{200, "2 " + sub}, {20, "2"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.columns);
    std::remove(csv_.c_str());
    const THeldChild on_terminal(config_.prefix(), tree_.prefix(), sub, csv_, c.columns, -1);
    ASSERT_TRUE(on_terminal.Reached());
    const std::string line = "\r" + c.line + "\x1b[K";
    std::string shown;
    on_terminal.ReadTerminal(shown, [&](const std::string& text) { return text.find(line) != std::string::npos; });
    // The run into the file has been held longer than this one by now.
    if (&c == &cases[0]) into_file.Release();
    on_terminal.Release();
    on_terminal.ReadTerminal(shown, [](const std::string&) { return false; });
    EXPECT_EQ(on_terminal.Wait(), 0);
    EXPECT_NE(shown.find(line), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
    EXPECT_TRUE(EndsWith(shown, "\r\x1b[K")) << shown;
    EXPECT_EQ(test::Lines(ReadFile(csv_)).size(), 3u);
  }
  EXPECT_EQ(into_file.Wait(), 0);
  EXPECT_EQ(ReadFile(err_path), "");
  EXPECT_EQ(test::Lines(ReadFile(file_csv)).size(), 3u);
}

}  // namespace
}  // namespace kestrum
