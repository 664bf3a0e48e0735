/*
 * Checks that the time field of a listing line matches what Windows' own UTC-to-local conversions
 * give, with the zone offset read at the start of the run. SystemTimeText builds the expected
 * quoted text for one FILETIME. Each case goes through FormatEntry with that one offset, and the
 * whole line is compared.
 */
#include <windows.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "listing/format_entry.h"
#include "platform/local_time.h"

namespace kestrum {
namespace {

// The time text as the system makes it: FileTimeToLocalFileTime, then
// FileTimeToSystemTime.
std::string SystemTimeText(std::int64_t file_time) {
  const auto value = static_cast<std::uint64_t>(file_time);
  // A FILETIME splits the 64-bit count of 100-nanosecond ticks into a low and a high 32-bit half.
  const FILETIME utc{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
  FILETIME local{};
  SYSTEMTIME st{};
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return "no time";
  char text[32];
  // The quotes belong to the expected field; seconds are not shown, so only the minute is
  // compared.
  std::snprintf(text, sizeof text, "\"%04d/%02d/%02d %02d:%02d\"", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute);
  return text;
}

TEST(LocalTimeWin32, OffsetIsTheZonesAsTheRunStarts) {
  // The tests run with TZ pinned to Japan's time (scripts/wine-run).
  EXPECT_EQ(platform::LocalUtcOffsetNow(), 9 * 3600);
}

TEST(LocalTimeWin32, TimeFieldIsWhatTheSystemConversionsGive) {
  constexpr std::int64_t kSecond = 10000000;
  constexpr std::int64_t k1970 = platform::kUnixEpochFileTime;
  // k1970 - 1 is one tick before the Unix epoch, and the 9999999-tick case carries a fraction just
  // under a second.
  const std::int64_t cases[] = {
      0,                                    // 1601-01-01 00:00 UTC
      k1970 - 1,
      k1970 + 1136041662 * kSecond,         // 2005-12-31 15:07:42 UTC: the next day in Japan
      k1970 + (1609459199 - 9 * 3600) * kSecond,  // 23:59:59 local
      k1970 + 1709164800 * kSecond,         // 2024-02-29
      k1970 + 170000000 * kSecond + 9999999,
      k1970 + 4102444800LL * kSecond,       // 2100
  };
  // Read once and passed to every FormatEntry call, so all cases use the same offset.
  const std::int64_t offset = platform::LocalUtcOffsetNow();
  for (const std::int64_t t : cases) {
    TOutputText lines;
    platform::TSearchRec rec;
    rec.Name = "t";
    rec.ftLastWriteTime = t;
    ASSERT_TRUE(FormatEntry(lines, rec, "", ocTime, 0, offset));
    // With ocTime the line is the name, a comma, the quoted time and CRLF.
    EXPECT_EQ(lines.Str(), "t," + SystemTimeText(t) + "\r\n") << t;
  }
}

}  // namespace
}  // namespace kestrum
