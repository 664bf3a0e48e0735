/*
 * Checks GroupedCount, which puts a comma before each group of three digits counted from the
 * right, from zero up to the largest 64-bit count.
 */
#include "listing/progress_text.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(ProgressText, CountHasItsThousandsGroupedByCommas) {
  // 999 and 999999 are the longest counts before a new comma is needed.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {999999, "999,999"},
      {1000000, "1,000,000"},
      {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(GroupedCount(count), text) << count;
}

}  // namespace
}  // namespace kestrum
