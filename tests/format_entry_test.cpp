/*
 * Tests FormatEntry, which turns one directory entry into a CRLF-ended line of comma-separated
 * fields: the name or full path, then the time, size and attribute fields the column mask selects.
 * Each case sets only a name, attributes, size and file time on a TSearchRec, chooses columns, an
 * attribute filter and a zone offset in seconds, and states the expected line, or none when the
 * filter drops the entry. The helpers DaysFromCivil and Ft build file times from calendar dates,
 * so times are written as dates rather than raw tick counts.
 */
#include "listing/format_entry.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "listing_support.h"

namespace kestrum {
namespace {

using platform::faDirectory;
using platform::faHidden;
using platform::faReadOnly;
using platform::faSysFile;
using platform::kNoTime;
using platform::kUnixEpochFileTime;
using test::kAllKinds;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // March starts the counting year, so January and February belong to the year before and a leap
  // day falls at that year's end.
  y -= m <= 2 ? 1 : 0;
  // Subtracting 399 first makes the division round down for negative years rather than toward
  // zero.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Day of the year counted from 1 March. Worked for 1970-01-01: y becomes 1969, era 4, yoe 369,
  // doy (153*10+2)/5 = 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The file time of a UTC calendar time.
constexpr std::int64_t Ft(int y, int mo, int d, int h, int mi, int s) {
  // File time counts ten million ticks per second, shifted by kUnixEpochFileTime so that 1970
  // lands on that constant.
  return ((DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60 * 10000000 + std::int64_t{s} * 10000000 +
         kUnixEpochFileTime;
}
static_assert(Ft(1970, 1, 1, 0, 0, 0) == kUnixEpochFileTime);
// Pins kUnixEpochFileTime so that file time zero is the first moment of 1601, which the test for
// file time 0 relies on.
static_assert(Ft(1601, 1, 1, 0, 0, 0) == 0);
// Crosses a leap-day boundary and checks that the seconds term is added separately from the
// minutes.
static_assert(Ft(2000, 3, 1, 0, 0, 1) == (951868800 + 1) * std::int64_t{10000000} + kUnixEpochFileTime);

// Zone offset in seconds, as FormatEntry's offset takes it: 32400 for nine hours.
constexpr std::int64_t kJst = 9 * 3600;

struct TCase {
  const char* what;
  std::string name;
  std::uint32_t attr;
  std::uint64_t size;
  std::int64_t time;
  std::string prefix;
  TOutputColumns columns;
  TSearchFilter filter;
  std::int64_t offset;
  // Holds the expected line without its CR LF, so each case reads as one field list.
  std::optional<std::string> line;  // without CR LF; nullopt: no line
};

// Returns the written line with its CR LF stripped, or nullopt when nothing was written. Along the
// way it checks that FormatEntry's result agrees with whether text appeared, and that any text
// ends in CR LF.
std::optional<std::string> Format(const TCase& c) {
  TOutputText lines;
  platform::TSearchRec rec;
  rec.Name = c.name;
  rec.Attr = c.attr;
  rec.Size = c.size;
  rec.ftLastWriteTime = c.time;
  const bool wrote = FormatEntry(lines, rec, c.prefix, c.columns, c.filter, c.offset);
  const std::string text = lines.Str();
  EXPECT_EQ(wrote, !text.empty()) << c.what;
  if (text.empty()) return std::nullopt;
  EXPECT_TRUE(text.ends_with("\r\n")) << c.what;
  return text.substr(0, text.size() - 2);
}

TEST(FormatEntry, LinesFilterAndColumns) {
  // 09:07:42 on 15 March 2006 in a zone nine hours ahead of UTC.
  const std::int64_t notes = Ft(2006, 3, 15, 0, 7, 42);
  // In the first case, 00:07:42 UTC plus nine hours gives 09:07. The seconds are dropped, and the
  // time field is quoted because it holds a space.
  const TCase cases[] = {
      {"time and size", "notes.txt", 0, 1234, notes, "/data/", ocTime | ocSize, 0, kJst,
       "notes.txt,\"2006/03/15 09:07\",1234"},
      {"every column, full path, empty attribute field last", "notes.txt", 0, 1234, notes, "/data/", ocAll, 0, kJst,
       "/data/notes.txt,\"2006/03/15 09:07\",1234,"},
      {"hidden directory, attributes only", "my docs", faHidden | faDirectory, 0, notes, "/", ocAttr, sfHide | sfDir,
       kJst, "\"my docs\",/Hide/Directory"},
      {"comma in the name, no columns", "a,b.txt", 0, 7, notes, "/", 0, 0, kJst, "\"a,b.txt\""},
      {"no kinds held, plain file still written", "plain", 0, 1, notes, "/", ocSize, 0, 0, "plain,1"},
      {"dot", ".", faDirectory, 0, notes, "/", ocAll, kAllKinds, 0, std::nullopt},
      {"dot dot", "..", faDirectory, 0, notes, "/", ocAll, kAllKinds, 0, std::nullopt},
      {"hidden read-only without sfReadOnly", "h", faHidden | faReadOnly, 0, notes, "/", ocAttr, sfHide, 0,
       std::nullopt},
      {"hidden read-only without sfHide", "h", faHidden | faReadOnly, 0, notes, "/", ocAttr, sfReadOnly, 0,
       std::nullopt},
      {"hidden read-only with both", "h", faHidden | faReadOnly, 0, notes, "/", ocAttr, sfHide | sfReadOnly, 0,
       "h,/Hide/ReadOnly"},
      {"directory without sfDir", "d", faDirectory, 0, notes, "/", ocAttr, sfHide | sfSystem | sfReadOnly, 0,
       std::nullopt},
      {"system file without sfSystem", "fifo", faSysFile, 0, notes, "/", ocAttr, sfHide | sfDir | sfReadOnly, 0,
       std::nullopt},
      {"all four tokens in table order", "x", faReadOnly | faDirectory | faSysFile | faHidden, 0, notes, "/", ocAttr,
       kAllKinds, 0, "x,/Hide/System/Directory/ReadOnly"},
      {"no attributes gives an empty last field", "x", 0, 0, notes, "/", ocAttr, 0, 0, "x,"},
      {"ocClass alone is the name alone", "x y", 0, 5, notes, "/", ocClass, 0, 0, "\"x y\""},
      {"bits above ocAbs alone change nothing", "x", 0, 5, notes, "/", 0xE8, 0, 0, "x"},
      {"double quotes are doubled", "say \"hi\"", 0, 0, notes, "/", 0, 0, 0, "\"say \"\"hi\"\"\""},
      {"tab and line breaks kept inside quotes", "a\tb\r\nc", 0, 0, notes, "/", 0, 0, 0, "\"a\tb\r\nc\""},
      {"control byte 0x01 forces quotes", "a\x01" "b", 0, 0, notes, "/", 0, 0, 0, "\"a\x01" "b\""},
      {"backslash and semicolon do not", "a\\b;c", 0, 0, notes, "/", 0, 0, 0, "a\\b;c"},
      {"a drive's prefix with 表 runs into the name", "x.txt", 0, 0, notes, "C:\\表\\", ocAbs, 0, 0,
       "C:\\表\\x.txt"},
      {"Japanese name, ideographic space is not a space", "表　計算.txt", 0, 3, notes, "/", ocSize, 0, 0,
       "表　計算.txt,3"},
      {"space in the prefix quotes the full path", "x", 0, 0, notes, "/my dir/", ocAbs, 0, 0, "\"/my dir/x\""},
      {"quote in the prefix is doubled", "x", 0, 0, notes, "/q\"/", ocAbs, 0, 0, "\"/q\"\"/x\""},
      {"prefix unused without ocAbs", "x", 0, 0, notes, "/my dir/", ocTime, 0, 0, "x,\"2006/03/15 00:07\""},
  };
  // The case's label goes with any mismatch, so a failing row can be told apart from the others.
  for (const TCase& c : cases) EXPECT_EQ(Format(c), c.line) << c.what;
}

TEST(FormatEntry, TimeAndSizeTexts) {
  // Offset and date cases: 2020-12-31 20:30 UTC plus nine hours is 05:30 on 2021-01-01. The size
  // rows straddle the 2^31, 2^32 and 2^64 limits.
  const TCase cases[] = {
      {"23:59:59 stays on its minute and day", "t", 0, 0, Ft(2020, 12, 31, 23, 59, 59), "/", ocTime, 0, 0,
       "t,\"2020/12/31 23:59\""},
      {"offset carries into the next year", "t", 0, 0, Ft(2020, 12, 31, 20, 30, 0), "/", ocTime, 0, kJst,
       "t,\"2021/01/01 05:30\""},
      {"negative offset goes back a day", "t", 0, 0, Ft(2021, 3, 1, 2, 0, 0), "/", ocTime, 0, -5 * 3600,
       "t,\"2021/02/28 21:00\""},
      {"leap day", "t", 0, 0, Ft(2024, 2, 29, 12, 0, 0), "/", ocTime, 0, 0, "t,\"2024/02/29 12:00\""},
      {"before 1980", "t", 0, 0, Ft(1975, 6, 1, 8, 15, 0), "/", ocTime, 0, 0, "t,\"1975/06/01 08:15\""},
      {"before 1970, seconds dropped not rounded", "t", 0, 0, Ft(1969, 7, 20, 20, 17, 59), "/", ocTime, 0, 0,
       "t,\"1969/07/20 20:17\""},
      {"the first file time", "t", 0, 0, 0, "/", ocTime, 0, 0, "t,\"1601/01/01 00:00\""},
      {"a moment before the first file time", "t", 0, 0, -1, "/", ocTime, 0, 0, "t,\"1600/12/31 23:59\""},
      {"year five digits long", "t", 0, 0, Ft(10000, 1, 1, 0, 0, 0), "/", ocTime, 0, 0, "t,\"10000/01/01 00:00\""},
      {"unknown time is an empty field", "t", 0, 5, kNoTime, "/", ocTime | ocSize, 0, 0, "t,,5"},
      {"zero size", "s", 0, 0, 0, "/", ocSize, 0, 0, "s,0"},
      {"2 GiB", "s", 0, 2147483648u, 0, "/", ocSize, 0, 0, "s,2147483648"},
      {"3,000,000,000 bytes", "s", 0, 3000000000u, 0, "/", ocSize, 0, 0, "s,3000000000"},
      {"4 GiB - 1", "s", 0, 4294967295u, 0, "/", ocSize, 0, 0, "s,4294967295"},
      {"5,000,000,000 bytes", "s", 0, 5000000000u, 0, "/", ocSize, 0, 0, "s,5000000000"},
      {"largest size", "s", 0, UINT64_MAX, 0, "/", ocSize, 0, 0, "s,18446744073709551615"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Format(c), c.line) << c.what;
}

TEST(FormatEntry, LongNameAndPrefixNeedNoLimit) {
  // The prefix is 5002 bytes long, and the name's 255 commas force quoting.
  const std::string prefix = "/" + std::string(5000, 'p') + "/";
  const std::string name(255, ',');
  TOutputText lines;
  platform::TSearchRec rec;
  rec.Name = name;
  ASSERT_TRUE(FormatEntry(lines, rec, prefix, ocAbs, 0, 0));
  // The prefix and the name both sit inside one pair of quotes, so the quoting covers the whole
  // path.
  EXPECT_EQ(lines.Str(), "\"" + prefix + name + "\"\r\n");
}

TEST(FormatEntry, LinesAppendAsTheTextGrows) {
  TOutputText lines;
  platform::TSearchRec rec;
  const std::string name(1000, 'n');
  rec.Name = name;
  std::size_t count = 0;
  // Enough lines for the text to move to larger memory many times.
  while (lines.size() < (std::size_t{3} << 20)) {
    ASSERT_TRUE(FormatEntry(lines, rec, "/", ocSize, 0, 0));
    ++count;
  }
  const std::string text = lines.Str();
  // A total of exactly count * 1004 bytes shows that no line was lost or duplicated while the text
  // grew.
  ASSERT_EQ(text.size(), count * (name.size() + 4));
  // Checks each line at its own 1004-byte offset, so a line split or shifted during growth would
  // be caught.
  for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(text.substr(i * (name.size() + 4), name.size() + 4), name + ",0\r\n");
}

}  // namespace
}  // namespace kestrum
