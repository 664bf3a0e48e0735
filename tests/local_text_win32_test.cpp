#include <windows.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/local_text.h"

namespace kestrum::platform {
namespace {

// The tests run with code page 932, the ANSI code page of the target systems;
// the first runs once more with UTF-8 as the ANSI code page (see CMake).

TEST(LocalTextWin32, MessagesAndNamesAreTheAnsiCodePagesBytes) {
  // The run under another code page says which, so that it cannot pass under 932.
  const char* const expected = std::getenv("KESTRUM_EXPECTED_CODE_PAGE");
  EXPECT_EQ(GetACP(), expected != nullptr ? std::strtoul(expected, nullptr, 10) : 932ul);
  switch (GetACP()) {
    case 932:
      EXPECT_EQ(MessageText("ストリームへの書き込みエラー"),
                "\x83\x58\x83\x67\x83\x8a\x81\x5b\x83\x80\x82\xd6\x82\xcc\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x83\x47"
                "\x83\x89\x81\x5b");
      EXPECT_EQ(MessageText("ファイル "), "\x83\x74\x83\x40\x83\x43\x83\x8b ");
      break;
    case CP_UTF8:
      EXPECT_EQ(MessageText("ファイル "), "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab ");
      EXPECT_EQ(EncodeLocal(u"表\\caf\u00e9"), "\xe8\xa1\xa8\\caf\xc3\xa9");
      EXPECT_EQ(DecodeLocal("\xe8\xa1\xa8\x95"), u"表\xdc95");
      break;
    default:
      ADD_FAILURE() << "code page " << GetACP();
  }
}

TEST(LocalTextWin32, CharactersDecodeAndOtherBytesBecomeLoneSurrogates) {
  struct TCase {
    std::string bytes;
    std::u16string text;
  };
  const TCase cases[] = {
      {"\x95\x5c", u"表"},
      {"C:\\\x95\x5c\\", u"C:\\表\\"},  // 0x5C is the backslash in code page 932
      {"\xb6\xc5", u"ｶﾅ"},
      {"\x81 /", u"\xdc81 /"},           // a lead byte without its trail byte
      {"a\x81", u"a\xdc81"},
  };
  for (const TCase& c : cases) EXPECT_EQ(DecodeLocal(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

TEST(LocalTextWin32, AnyBytesComeBackExactly) {
  std::string every_byte;
  for (int b = 1; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  const std::string cases[] = {"", "C:\\plain\\", "\x95\x5c\\", "\x81", std::string("a\0b", 3), every_byte};
  for (const std::string& bytes : cases) {
    EXPECT_EQ(EncodeLocal(DecodeLocal(bytes)), bytes) << testing::PrintToString(bytes);
  }
}

TEST(LocalTextWin32, TypedTextEncodesOrBecomesAQuestionMark) {
  EXPECT_EQ(EncodeLocal(u"表\\"), "\x95\x5c\\");
  EXPECT_EQ(EncodeLocal(u"caf\u00e9"), "caf?");  // no é, and no look-alike either
  EXPECT_EQ(EncodeLocal(u"\U0001F4C1"), "?");
  EXPECT_EQ(EncodeLocal(u"a\xd800z"), "a?z");
  EXPECT_EQ(EncodeLocal(u"\xdcff"), "\xff");
}

}  // namespace
}  // namespace kestrum::platform
