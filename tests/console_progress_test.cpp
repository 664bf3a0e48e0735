#include "app/console_progress.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(ConsoleProgress, LineHasTheDirectoryWhereItFitsOneColumnLessThanTheWidth) {
  struct TCase {
    std::uint64_t entries;
    std::string directory;
    int columns;
    std::string line;
  };
  const TCase cases[] = {
      {12345, "/data/", 80, "12,345 /data/"},
      // "1,234 /ab/" is 10 bytes: it takes 11 columns, and fits no narrower terminal.
      {1234, "/ab/", 11, "1,234 /ab/"},
      {1234, "/ab/", 10, "1,234"},
      {0, "", 80, "0"},
      {3, "/x/", 0, "3"},
      // A multi-byte character counts as many columns as its bytes: 表 in UTF-8.
      {5, "/\xe8\xa1\xa8/", 8, "5 /\xe8\xa1\xa8/"},
      {5, "/\xe8\xa1\xa8/", 7, "5"},
      // Control characters never reach the terminal.
      {1, "/a\nb\r\x1b[2J\x7f/", 80, "1 /a?b??[2J?/"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ProgressLine(c.entries, c.directory, c.columns), c.line) << c.directory << " in " << c.columns;
  }
}

}  // namespace
}  // namespace kestrum
