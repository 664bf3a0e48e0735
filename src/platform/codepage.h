// Stepping through whole characters of the system's multi-byte code page.
#pragma once

#include <bitset>
#include <cstddef>
#include <string_view>

namespace kestrum::platform {

// A code page's rule for which bytes begin a character of more than one byte.
// Every supported code page keeps 0x00-0x3F single-byte and never uses them as
// trail bytes, so a byte scan for quotes, commas, controls and "/" is exact;
// only questions about the last character need real stepping.
class TCodePage {
 public:
  // LeadBytes: a double-byte code page known by its lead bytes alone (the
  // system's ANSI code page on Windows), stepped as the system steps it: a
  // lead byte and the byte after it, whatever that is but NUL, make one
  // character.
  enum class Kind { SingleByte, Utf8, ShiftJis, EucJp, LeadBytes };

  explicit constexpr TCodePage(Kind kind) : kind_(kind) {}
  explicit TCodePage(const std::bitset<256>& lead_bytes) : kind_(Kind::LeadBytes), lead_bytes_(lead_bytes) {}

  // For tests: which rule steps the characters.
  Kind kind() const { return kind_; }

  // Length in bytes of the character that starts at text[0]; 1 for a byte
  // that does not begin a valid longer character; never more than text.size().
  std::size_t CharLength(std::string_view text) const;

  // The last whole character of `text` (empty for an empty text).
  std::string_view LastChar(std::string_view text) const;

 private:
  Kind kind_;
  std::bitset<256> lead_bytes_;
};

// The code page of the current locale's character set (LC_CTYPE as set by
// setlocale; on Windows the system's ANSI code page); decided on the first
// call and kept for the process.
const TCodePage& CurrentCodePage();

// The code page for a character set name such as "UTF-8", "SHIFT_JIS",
// "EUC-JP" or "ANSI_X3.4-1968"; unknown names are single-byte.
TCodePage CodePageForCharset(std::string_view charset);

}  // namespace kestrum::platform
