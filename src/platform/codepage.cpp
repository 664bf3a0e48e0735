/*
 * Measures whole characters in the bytes of the system's code page. CharLength picks a rule by the
 * page's kind and applies it to the byte at the start of a text. LastChar either steps back over
 * UTF-8 trail bytes or walks forward from the start with CharLength. CodePageForCharset turns a
 * character set name into one of these kinds, ignoring case, dashes and underscores.
 */
#include "platform/codepage.h"

#include <cctype>
#include <string>

namespace kestrum::platform {
namespace {

bool InRange(unsigned char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }

// A lead of 0xC2-0xDF needs 2 bytes, 0xE0-0xEF 3 and 0xF0-0xF4 4. Any other lead, a short text or
// a trail byte outside 0x80-0xBF counts as 1. For example, C3 A9 gives 2, while C3 on its own
// gives 1.
std::size_t Utf8Length(std::string_view t) {
  const auto lead = static_cast<unsigned char>(t[0]);
  std::size_t need = 1;
  if (InRange(lead, 0xC2, 0xDF)) {
    need = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    need = 3;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    need = 4;
  }
  if (need > t.size()) return 1;
  for (std::size_t i = 1; i < need; ++i) {
    if (!InRange(static_cast<unsigned char>(t[i]), 0x80, 0xBF)) return 1;
  }
  return need;
}

// Two bytes only for a lead of 0x81-0x9F or 0xE0-0xFC followed by a trail of 0x40-0x7E or
// 0x80-0xFC; 0x7F never trails.
std::size_t ShiftJisLength(std::string_view t) {
  const auto lead = static_cast<unsigned char>(t[0]);
  if (!(InRange(lead, 0x81, 0x9F) || InRange(lead, 0xE0, 0xFC)) || t.size() < 2) return 1;
  const auto trail = static_cast<unsigned char>(t[1]);
  return (InRange(trail, 0x40, 0x7E) || InRange(trail, 0x80, 0xFC)) ? 2 : 1;
}

// 0x8E or 0xA1-0xFE leads 2 bytes and 0x8F leads 3; every trail byte must lie in 0xA1-0xFE.
std::size_t EucJpLength(std::string_view t) {
  const auto lead = static_cast<unsigned char>(t[0]);
  std::size_t need = 1;
  if (lead == 0x8E || InRange(lead, 0xA1, 0xFE)) {
    need = 2;
  } else if (lead == 0x8F) {
    need = 3;
  }
  if (need > t.size()) return 1;
  for (std::size_t i = 1; i < need; ++i) {
    if (!InRange(static_cast<unsigned char>(t[i]), 0xA1, 0xFE)) return 1;
  }
  return need;
}

}  // namespace

std::size_t TCodePage::CharLength(std::string_view text) const {
  if (text.empty()) return 0;
  switch (kind_) {
    case Kind::Utf8: return Utf8Length(text);
    case Kind::ShiftJis: return ShiftJisLength(text);
    case Kind::EucJp: return EucJpLength(text);
    case Kind::LeadBytes:
      // A lead byte with a NUL after it, or at the text's end, stays a single byte.
      return lead_bytes_[static_cast<unsigned char>(text[0])] && text.size() > 1 && text[1] != '\0' ? 2 : 1;
    case Kind::SingleByte: break;
  }
  return 1;
}

std::string_view TCodePage::LastChar(std::string_view text) const {
  if (text.empty()) return text;
  if (kind_ == Kind::SingleByte) return text.substr(text.size() - 1);
  if (kind_ == Kind::Utf8) {
    // UTF-8 is self-synchronising: the last character starts at the nearest
    // byte before the end that is not a trail byte, at most three bytes back.
    std::size_t start = text.size() - 1;
    // Steps back at most three bytes, as far as the first byte that is not a trail byte.
    while (start > 0 && text.size() - start < 4 && InRange(static_cast<unsigned char>(text[start]), 0x80, 0xBF)) {
      --start;
    }
    // If the bytes from there are not exactly one whole character, only the last byte is returned.
    // For example, "a" followed by 0x80 steps back to 'a', which has length 1, not 2, so the
    // result is the single byte 0x80.
    if (CharLength(text.substr(start)) == text.size() - start) return text.substr(start);
    return text.substr(text.size() - 1);
  }
  // Shift-JIS and EUC-JP trail bytes (and those of the other double-byte
  // code pages) also occur as lead bytes, so only a walk from the start tells
  // where the last character begins.
  std::size_t start = 0;
  // Every byte steps at least one, so the loop ends; start keeps the last character boundary
  // reached.
  for (std::size_t pos = 0; pos < text.size(); pos += CharLength(text.substr(pos))) start = pos;
  return text.substr(start);
}

TCodePage CodePageForCharset(std::string_view charset) {
  std::string name;
  for (char c : charset) {
    if (c != '-' && c != '_') name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (name == "UTF8") return TCodePage(TCodePage::Kind::Utf8);
  if (name == "SHIFTJIS" || name == "SJIS" || name == "CP932" || name == "WINDOWS31J" || name == "MSKANJI") {
    return TCodePage(TCodePage::Kind::ShiftJis);
  }
  if (name == "EUCJP" || name == "EUCJPMS" || name == "EUCJISX0213") return TCodePage(TCodePage::Kind::EucJp);
  return TCodePage(TCodePage::Kind::SingleByte);
}

}  // namespace kestrum::platform
