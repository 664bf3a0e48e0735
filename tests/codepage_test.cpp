#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

using Kind = TCodePage::Kind;

TEST(CodePage, LastCharStepsWholeCharacters) {
  struct TCase {
    Kind kind;
    std::string text;
    std::string last;
  };
  const TCase cases[] = {
      {Kind::SingleByte, "", ""},
      {Kind::SingleByte, "abc/", "/"},
      {Kind::SingleByte, "caf\xE9", "\xE9"},
      {Kind::Utf8, "", ""},
      {Kind::Utf8, "dir/", "/"},
      {Kind::Utf8, "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80", "\xE3\x83\x80"},  // フォルダ, ダ
      {Kind::Utf8, "a\xF0\x9F\x93\x81", "\xF0\x9F\x93\x81"},  // four bytes
      {Kind::Utf8, "a\x80", "\x80"},                           // a stray trail byte stands alone
      {Kind::Utf8, "\xE3\x83", "\x83"},                        // a cut character: its bytes stand alone
      // 表 is 0x95 0x5C: its trail byte is the backslash, and still one character.
      {Kind::ShiftJis, "\x95\x5C", "\x95\x5C"},
      {Kind::ShiftJis, "C:\\\x95\x5C", "\x95\x5C"},
      {Kind::ShiftJis, "\x95\x5C\\", "\\"},
      // A lead byte used as a trail byte: only a walk from the start tells.
      {Kind::ShiftJis, "\x81\x81\x81", "\x81"},
      {Kind::ShiftJis, "\x81\x81\x81\x81", "\x81\x81"},
      {Kind::ShiftJis, "\xB1", "\xB1"},  // half-width katakana is one byte
      {Kind::EucJp, "\xC9\xBD", "\xC9\xBD"},
      {Kind::EucJp, "a\x8E\xB1", "\x8E\xB1"},
      {Kind::EucJp, "\x8F\xB0\xA1", "\x8F\xB0\xA1"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TCodePage(c.kind).LastChar(c.text), c.last) << static_cast<int>(c.kind) << " " << c.text;
  }
}

TEST(CodePage, CharsetNames) {
  EXPECT_EQ(CodePageForCharset("UTF-8").kind(), Kind::Utf8);
  EXPECT_EQ(CodePageForCharset("utf8").kind(), Kind::Utf8);
  EXPECT_EQ(CodePageForCharset("SHIFT_JIS").kind(), Kind::ShiftJis);
  EXPECT_EQ(CodePageForCharset("CP932").kind(), Kind::ShiftJis);
  EXPECT_EQ(CodePageForCharset("EUC-JP").kind(), Kind::EucJp);
  EXPECT_EQ(CodePageForCharset("ANSI_X3.4-1968").kind(), Kind::SingleByte);
  EXPECT_EQ(CodePageForCharset("ISO-8859-1").kind(), Kind::SingleByte);
}

}  // namespace
}  // namespace kestrum::platform
