/*
 * Builds one CSV line per directory entry directly in a TOutputText. It filters the entry,
 * reserves a worst-case span, writes the name, then the optional time, size and attribute fields,
 * and commits only the bytes written. The name is quoted, with its quotes doubled, when any byte
 * forces it. Time formatting turns the entry's tick count into local seconds and a proleptic
 * Gregorian date without library calls.
 */
#include "listing/format_entry.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace kestrum {
namespace {

using platform::faDirectory;
using platform::faHidden;
using platform::faReadOnly;
using platform::faSysFile;

// A byte scan is exact: no supported code page has a trail byte below 0x40.
constexpr std::array<bool, 256> kForcesQuotes = [] {
  std::array<bool, 256> table{};
  // Marks the control bytes from 0x01 and the space, then the double quote and the comma.
  for (std::size_t c = 0x01; c <= 0x20; ++c) table[c] = true;
  table[static_cast<unsigned char>('"')] = true;
  table[static_cast<unsigned char>(',')] = true;
  return table;
}();

// An empty view may carry no pointer, which memcpy must not be given.
char* Copy(char* out, std::string_view s) {
  if (!s.empty()) std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

char* CopyDoublingQuotes(char* out, std::string_view s) {
  while (!s.empty()) {
    const void* quote = std::memchr(s.data(), '"', s.size());
    // Each run ends just past a quote, which is then written once more, so `a"b` becomes `a""b`.
    const std::size_t run = quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - s.data()) + 1 : s.size();
    out = Copy(out, s.substr(0, run));
    if (quote) *out++ = '"';
    s.remove_prefix(run);
  }
  return out;
}

// The name field: `head` and `tail` run together, quoted as one field.
char* WriteName(char* out, std::string_view head, bool head_needs_quotes, std::string_view tail) {
  // Quoting is decided for the whole field: a quote-free head with a comma in the name still
  // quotes both.
  if (!head_needs_quotes && !NeedsQuotes(tail)) {
    return Copy(Copy(out, head), tail);
  }
  *out++ = '"';
  out = CopyDoublingQuotes(out, head);
  out = CopyDoublingQuotes(out, tail);
  *out++ = '"';
  return out;
}

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  // Rounds toward negative infinity: FloorDiv(-7, 2) gives -4 where plain division gives -3, so
  // times before 1970 fall on the right day.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct TCivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Proleptic Gregorian date of a day counted from 1970-01-01.
constexpr TCivilDate CivilFromDays(std::int64_t z) {
  // Shifts the count so that years begin in March, putting any leap day last; the year is then
  // raised by one for January and February (m <= 2).
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

char* Put2(char* out, unsigned v) {
  out[0] = static_cast<char>('0' + v / 10);
  out[1] = static_cast<char>('0' + v % 10);
  return out + 2;
}

// "YYYY/MM/DD HH:MM" in double quotes; nothing for an unknown time.
char* WriteTime(char* out, std::int64_t file_time, std::int64_t utc_offset) {
  if (file_time == platform::kNoTime) return out;
  // Ticks become whole seconds since 1970, plus the offset. Floor division keeps negative times
  // right: local -60 gives minute -1, day -1 and minute of day 1439, so 1969-12-31 23:59.
  const std::int64_t local = FloorDiv(file_time, 10000000) - platform::kUnixEpochFileTime / 10000000 + utc_offset;
  const std::int64_t minutes = FloorDiv(local, 60);
  const std::int64_t days = FloorDiv(minutes, 1440);
  const auto minute_of_day = static_cast<unsigned>(minutes - days * 1440);
  const TCivilDate date = CivilFromDays(days);
  *out++ = '"';
  // Years 0 to 9999 are written as two digit pairs; any other year goes through snprintf, which
  // may add a sign and more than four digits.
  if (date.year >= 0 && date.year <= 9999) {
    const auto y = static_cast<unsigned>(date.year);
    out = Put2(out, y / 100);
    out = Put2(out, y % 100);
  } else {
    out += std::snprintf(out, 24, "%04lld", static_cast<long long>(date.year));
  }
  *out++ = '/';
  out = Put2(out, date.month);
  *out++ = '/';
  out = Put2(out, date.day);
  *out++ = ' ';
  out = Put2(out, minute_of_day / 60);
  *out++ = ':';
  out = Put2(out, minute_of_day % 60);
  *out++ = '"';
  return out;
}

// Longest time field: quotes, a signed 20-digit year at worst, "/MM/DD HH:MM".
constexpr std::size_t kMaxTime = 2 + 24 + 12;
constexpr std::size_t kMaxSize = 20;
constexpr std::size_t kMaxAttr = 31;

}  // namespace

bool NeedsQuotes(std::string_view s) {
  for (const char c : s) {
    if (kForcesQuotes[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

TLinePrefix::TLinePrefix(std::string_view prefix) : text(prefix), needs_quotes(NeedsQuotes(prefix)) {}

bool FormatEntry(TOutputText& lines, const platform::TSearchRec& rec, std::string_view prefix,
                 TOutputColumns columns, TSearchFilter filter, std::int64_t utc_offset) {
  // Only a full path looks at the prefix.
  return FormatEntry(lines, rec, (columns & ocAbs) ? TLinePrefix(prefix) : TLinePrefix({}), columns, filter,
                     utc_offset);
}

bool FormatEntry(TOutputText& lines, const platform::TSearchRec& rec, const TLinePrefix& prefix,
                 TOutputColumns columns, TSearchFilter filter, std::int64_t utc_offset) {
  // Each filter bit admits one kind, so a hidden directory needs both sfHide and sfDir.
  if (rec.Name == "." || rec.Name == "..") return false;
  const std::uint32_t attr = rec.Attr;
  if ((attr & faHidden) && !(filter & sfHide)) return false;
  if ((attr & faSysFile) && !(filter & sfSystem)) return false;
  if ((attr & faDirectory) && !(filter & sfDir)) return false;
  if ((attr & faReadOnly) && !(filter & sfReadOnly)) return false;

  const std::string_view head = (columns & ocAbs) ? prefix.text : std::string_view();
  // Worst case: every name byte doubled, two quotes, three commas, each optional field at its
  // longest, and CR LF; the four attribute tokens come to 31 bytes.
  char* const start = lines.Reserve(2 * (head.size() + rec.Name.size()) + 2 + 3 + kMaxTime + kMaxSize + kMaxAttr + 2);
  char* out = WriteName(start, head, (columns & ocAbs) && prefix.needs_quotes, rec.Name);
  if (columns & ocTime) {
    *out++ = ',';
    out = WriteTime(out, rec.ftLastWriteTime, utc_offset);
  }
  if (columns & ocSize) {
    *out++ = ',';
    out = std::to_chars(out, out + kMaxSize, rec.Size).ptr;
  }
  if (columns & ocAttr) {
    *out++ = ',';
    if (attr & faHidden) out = Copy(out, "/Hide");
    if (attr & faSysFile) out = Copy(out, "/System");
    if (attr & faDirectory) out = Copy(out, "/Directory");
    if (attr & faReadOnly) out = Copy(out, "/ReadOnly");
  }
  *out++ = '\r';
  *out++ = '\n';
  // Only the bytes written are kept; the rest of the reservation is reused by the next line.
  lines.Commit(static_cast<std::size_t>(out - start));
  return true;
}

}  // namespace kestrum
