#include "app/startup.h"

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
const std::vector<std::string> kEnv = {"TZ=UTC", "LC_ALL=C.UTF-8", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

struct TRun {
  int status;
  std::string out;
  std::string err;
};

TRun Kestrum(std::vector<std::string> args) {
  args.insert(args.begin(), KESTRUM_BINARY);
  TRun run;
  run.status = RunProgram(args, kEnv, run.out, run.err);
  return run;
}

class StartupTest : public ::testing::Test {
 protected:
  TTempDir tree_;
  TTempDir out_;
  const std::string csv_ = out_ / "list.csv";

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
