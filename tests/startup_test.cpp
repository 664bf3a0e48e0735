#include "app/startup.h"

#include <cstdio>

#include <gtest/gtest.h>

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
  TRun Kestrum(std::vector<std::string> args, const std::vector<std::string>& display = kNoDisplay) const {
    args.insert(args.begin(), KESTRUM_BINARY);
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

}  // namespace
}  // namespace kestrum
