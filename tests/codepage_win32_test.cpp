#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace kestrum::platform {
namespace {

TEST(CodePageWin32, TheSystemsAnsiCodePageByItsLeadBytes) {
  ASSERT_EQ(GetACP(), 932u) << "the tests run with code page 932";
  const TCodePage& page = CurrentCodePage();
  ASSERT_EQ(page.kind(), TCodePage::Kind::LeadBytes);
  for (unsigned b = 1; b < 256; ++b) {
    const std::string two{static_cast<char>(b), 'A'};
    EXPECT_EQ(page.CharLength(two), IsDBCSLeadByte(static_cast<BYTE>(b)) ? 2u : 1u) << b;
    // A lead byte at the end, or before a NUL, stands alone.
    EXPECT_EQ(page.CharLength(two.substr(0, 1)), 1u) << b;
    EXPECT_EQ(page.CharLength(std::string{static_cast<char>(b), '\0'}), 1u) << b;
  }
}

TEST(CodePageWin32, LastCharIsWhereCharPrevSteps) {
  const std::string cases[] = {
      "C:\\表",          // 表 ends in 0x5C and is one character
      "C:\\表\\",
      "表",
      "\x81\x81\x81",    // a lead byte used as a trail byte
      "\x81\x81\x81\x81",
      "ｶﾅ",              // half-width katakana: single bytes
      "dir\\",
      "a\x81",           // a lead byte at the end
      "x",
  };
  const TCodePage& page = CurrentCodePage();
  for (const std::string& text : cases) {
    const char* const end = text.c_str() + text.size();
    const char* const last = CharPrevA(text.c_str(), end);
    EXPECT_EQ(page.LastChar(text), std::string_view(last, static_cast<std::size_t>(end - last))) << text;
  }
}

}  // namespace
}  // namespace kestrum::platform
