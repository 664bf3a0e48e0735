#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listing/errors.h"
#include "listing/run_listing.h"
#include "platform/output_file.h"
#include "test_support.h"

namespace kestrum {
namespace {

using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// The output file of runs, where Windows tells what is wrong with it.
class OutputFileWin32 : public ::testing::Test {
 protected:
  TTempDir tree_;
  TTempDir out_;
  const std::string csv_ = out_ / "list.csv";

  // The message of the run into `path`; empty when it did not fail.
  std::string Failure(const std::string& path) {
    try {
      RunListing({tree_.prefix(), path, 0, 0, false});
    } catch (const EFCreateError& e) {
      return e.what();
    }
    return {};
  }
  static std::string Message(const std::string& path) { return "ファイル " + path + " を作成できません"; }
};

TEST_F(OutputFileWin32, TextIsTheNamesBytesWithCrLf) {
  WriteFile(tree_ / "表.txt", "");
  WriteFile(tree_ / "b c", "");
  RunListing({tree_.prefix(), csv_, 0, 0, false});
  EXPECT_EQ(ReadFile(csv_), "\"b c\"\r\n\x95\x5c.txt\r\n");
}

TEST_F(OutputFileWin32, FileHeldByAnotherProgramIsLeftAlone) {
  WriteFile(tree_ / "x", "");
  WriteFile(csv_, "first run's listing\r\n");
  for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    const HANDLE other = CreateFileA(csv_.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Failure(csv_), Message(csv_)) << "share " << share;
    CloseHandle(other);
    EXPECT_EQ(ReadFile(csv_), "first run's listing\r\n");
  }
  EXPECT_EQ(Failure(csv_), "");
  EXPECT_EQ(ReadFile(csv_), "x\r\n");
}

TEST_F(OutputFileWin32, NobodyElseOpensTheFileWhileTheRunHoldsIt) {
  platform::TOutputFile file;
  ASSERT_TRUE(file.Create(csv_));
  const HANDLE other = CreateFileA(csv_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  // A second run into it is refused too.
  platform::TOutputFile second;
  EXPECT_FALSE(second.Create(csv_));
}

TEST_F(OutputFileWin32, ReadOnlyFileStaysAsItIs) {
  WriteFile(csv_, "keep\r\n");
  test::SetAttributes(csv_, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Failure(csv_), Message(csv_));
  EXPECT_EQ(ReadFile(csv_), "keep\r\n");
  test::SetAttributes(csv_, FILE_ATTRIBUTE_NORMAL);
}

TEST_F(OutputFileWin32, NamesTheSystemRefuses) {
  // Each message holds the path byte for byte, 表 with its 0x5C included.
  const std::string cases[] = {
      out_ / "a<b.csv",
      out_ / "表\\list.csv",  // no folder 表
      out_ / "",             // the folder itself
  };
  for (const std::string& path : cases) EXPECT_EQ(Failure(path), Message(path)) << path;
  // A NUL would end the name early: nothing is made of what comes before it.
  platform::TOutputFile file;
  EXPECT_FALSE(file.Create(out_ / std::string("a\0b.csv", 7)));
  EXPECT_FALSE(test::Exists(out_ / "a"));
}

TEST_F(OutputFileWin32, WholeTextInOneWrite) {
  // Many pieces: tiny chunks on several threads.
  for (int i = 0; i < 500; ++i) WriteFile(tree_ / ("f" + std::to_string(i)), "");
  const TListingOptions options{tree_.prefix(), csv_, 0, ocSize, false};
  RunListing(options, {1, TListingTuning{}.ReadBytes, TListingTuning{}.ChunkEntries});
  const std::string one = ReadFile(csv_);
  EXPECT_EQ(test::Lines(one).size(), 500u);
  RunListing(options, {3, 1024, 1});
  EXPECT_TRUE(ReadFile(csv_) == one);
}

}  // namespace
}  // namespace kestrum
