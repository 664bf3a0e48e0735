#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "listing/errors.h"
#include "listing/run_listing.h"
#include "listing_support.h"
#include "test_support.h"

namespace kestrum {
namespace {

using test::kAllKinds;
using test::List;
using test::MakeDir;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// The output file of runs, where only POSIX systems tell what is wrong with
// it: locks, modes for root too, the file-size limit, a full device.
class OutputFile : public test::TListingTest {};

TEST_F(OutputFile, OutputHeldByAnotherRunIsLeftAlone) {
  WriteFile(csv_, "first run's listing\r\n");
  const int holder = open(csv_.c_str(), O_RDWR);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_THROW(RunListing({tree_.prefix(), csv_, 0, 0, false}), EFCreateError);
  EXPECT_EQ(ReadFile(csv_), "first run's listing\r\n");
  close(holder);
  WriteFile(tree_ / "x", "");
  EXPECT_EQ(List({tree_.prefix(), csv_, 0, 0, false}), std::vector<std::string>{"x"});
}

// Makes `prefix`ro.csv read-only and runs into it: 0 when the run fails and
// the file keeps its content.
int RunIntoReadOnlyFile(const std::string& prefix) {
  const std::string csv = prefix + "ro.csv";
  WriteFile(csv, "keep\r\n");
  if (chmod(csv.c_str(), 0464) != 0) return 2;  // others may write: the owner's bit decides
  try {
    RunListing({prefix, csv, kAllKinds, 0, false});
    return 1;
  } catch (const EFCreateError& e) {
    return std::string(e.what()) == "ファイル " + csv + " を作成できません" && ReadFile(csv) == "keep\r\n" ? 0 : 3;
  }
}

TEST_F(OutputFile, ReadOnlyOutputStaysAsItIsForEveryUser) {
  // Whoever runs the tests (root in CI), then a user who is not root.
  EXPECT_EQ(RunIntoReadOnlyFile(tree_ / "own-"), 0);
  chmod(out_.prefix().c_str(), 0777);
  EXPECT_EQ(test::RunUnprivileged(RunIntoReadOnlyFile, out_ / "other-"), 0);
  // A file that only its group may not write is not read-only.
  WriteFile(csv_, "old");
  chmod(csv_.c_str(), 0644);
  EXPECT_EQ(List({tree_.prefix(), csv_, kAllKinds, 0, false}).size(), 1u);
}

// The limit is met in one write, or, with no room for lines read ahead, in
// one of the many writes of a walk that writes as it goes: the file keeps
// the bytes that fit.
TEST_F(OutputFile, FileSizeLimitFailsTheWrite) {
  for (int d = 0; d < 4; ++d) {
    MakeDir(tree_ / ("d" + std::to_string(d)));
    for (int i = 0; i < 300; ++i) WriteFile(tree_ / ("d" + std::to_string(d) + "/file" + std::to_string(i)), "");
  }
  const TListingOptions options{tree_.prefix(), csv_, kAllKinds, ocAbs, true};
  RunListing(options);
  const std::string whole = ReadFile(csv_);
  for (const TListingTuning& tuning : {TListingTuning{}, TListingTuning{2, 4096, 8, 1, 2}}) {
    for (const std::size_t limit : {std::size_t{100}, whole.size() / 2}) {
      rlimit saved {};
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
      rlimit limited = saved;
      limited.rlim_cur = limit;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
      std::string failure;
      try {
        RunListing(options, tuning);
      } catch (const EWriteError& e) {
        failure = e.what();
      }
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
      EXPECT_EQ(failure, "ストリームへの書き込みエラー") << limit;
      EXPECT_TRUE(ReadFile(csv_) == whole.substr(0, limit)) << limit;
    }
  }
}

TEST_F(OutputFile, TextThatCannotBeWrittenFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  WriteFile(tree_ / "x", "");
  try {
    RunListing({tree_.prefix(), "/dev/full", 0, 0, false});
    ADD_FAILURE() << "writing to /dev/full succeeded";
  } catch (const EWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "ストリームへの書き込みエラー");
  }
}

// A pipe whose reader leaves after five bytes (as `| head -c 5` does): the
// run fails with the write error instead of waiting for ever as a reader of
// its own pipe, or being killed by SIGPIPE.
TEST_F(OutputFile, PipeWhoseReaderLeavesFailsTheWrite) {
  for (int i = 0; i < 2000; ++i) WriteFile(tree_ / ("a file with a long name to fill a pipe " + std::to_string(i)), "");
  const std::string fifo = out_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string read;
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[5];
    if (fd >= 0 && ::read(fd, buffer, sizeof buffer) == 5) read.assign(buffer, sizeof buffer);
    if (fd >= 0) close(fd);
  });
  std::string failure;
  try {
    RunListing({tree_.prefix(), fifo, kAllKinds, ocAbs, false});
  } catch (const EWriteError& e) {
    failure = e.what();
  }
  reader.join();
  EXPECT_EQ(failure, "ストリームへの書き込みエラー");
  // The first line's start: a quoted path (its name has spaces).
  EXPECT_EQ(read, "\"" + tree_.prefix().substr(0, 4));
}

}  // namespace
}  // namespace kestrum
