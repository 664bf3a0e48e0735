#include "app/startup.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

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
                                    "XDG_RUNTIME_DIR=" + config_.prefix()};
    env.insert(env.end(), display.begin(), display.end());
    TRun run;
    run.status = RunProgram(args, env, run.out, run.err);
    return run;
  }

  void Store(std::string_view text) const { test::StoreSettings(config_, text); }

  TTempDir tree_;
  TTempDir out_;
  TTempDir config_;
  const std::string csv_ = out_ / "list.csv";
  const std::string settings_file_ = test::SettingsFile(config_);

  void SetUp() override {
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

// The process's address space in bytes, as the kernel counts it against
// RLIMIT_AS; 0 when it cannot be read.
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

// Memory that runs out in an unattended run: here the address space left is
// too small for a reading thread's stack, so the walk cannot start.
TEST_F(StartupTest, MemoryThatRunsOutGivesTheMessageAndStatusOne) {
  // A sanitizer reserves terabytes of address space at start.
  if (AddressSpace() > (1ULL << 40)) GTEST_SKIP() << "a sanitizer holds the address space: no limit can be set on it";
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
    const rlimit limit{AddressSpace() + (std::size_t{4} << 20), RLIM_INFINITY};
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

}  // namespace
}  // namespace kestrum
