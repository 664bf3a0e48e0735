#include "platform/local_text.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace kestrum::platform {
namespace {

// Each case runs in the locale it names; the program's locale is put back after.
class LocalTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("LOCPATH", test::JapaneseLocales().c_str(), 1); }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  static void Use(const char* locale) { ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale; }
};

constexpr const char* kLocales[] = {"C.UTF-8", "ja_JP.SJIS", "ja_JP.EUC-JP"};

TEST_F(LocalTextTest, AnyBytesComeBackExactly) {
  std::string every_byte;
  for (int b = 1; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  const std::string cases[] = {
      "",
      "/tmp/plain/",
      "/tmp/d\xff/inner.txt",
      "\xe8\xa1\xa8\\",        // 表 in UTF-8
      "\x95\x5c/",             // 表 in Shift-JIS, its second byte that of a backslash
      "\xc9\xbd",              // 表 in EUC-JP
      "\x81",                  // a lead byte at the end
      "\xed\xb2\x80",          // a surrogate written as UTF-8
      "\xef\xb7\x90\xf4\x8f\xbf\xbf",  // a noncharacter, the last code point
      std::string("a\0b", 3),
      every_byte,
  };
  for (const char* locale : kLocales) {
    Use(locale);
    for (const std::string& bytes : cases) {
      EXPECT_EQ(EncodeLocal(DecodeLocal(bytes)), bytes) << locale << ": " << testing::PrintToString(bytes);
    }
  }
}

TEST_F(LocalTextTest, CharactersDecodeAndOtherBytesBecomeLoneSurrogates) {
  struct TCase {
    const char* locale;
    std::string bytes;
    std::u16string text;
  };
  const TCase cases[] = {
      {"C.UTF-8", "d\xff/", u"d\xdcff/"},
      {"C.UTF-8", "\xe8\xa1\xa8", u"表"},
      {"C.UTF-8", "\xf0\x9f\x93\x81", u"\U0001F4C1"},
      {"C.UTF-8", "\xed\xb2\x80", u"\xdced\xdcb2\xdc80"},
      {"ja_JP.SJIS", "\x95\x5c", u"表"},
      {"ja_JP.SJIS", "\x5c", u"\u00a5"},  // the code page's yen sign
      {"ja_JP.SJIS", "\x81 /", u"\xdc81 /"},  // a lead byte without its trail byte
      {"ja_JP.SJIS", "a\x81", u"a\xdc81"},
      {"ja_JP.EUC-JP", "\xc9\xbd", u"表"},
      {"ja_JP.EUC-JP", "\xc9/", u"\xdcc9/"},
  };
  for (const TCase& c : cases) {
    Use(c.locale);
    EXPECT_EQ(DecodeLocal(c.bytes), c.text) << c.locale << ": " << testing::PrintToString(c.bytes);
  }
}

TEST_F(LocalTextTest, TypedTextEncodesOrBecomesAQuestionMark) {
  struct TCase {
    const char* locale;
    std::u16string text;
    std::string bytes;
  };
  const TCase cases[] = {
      {"C.UTF-8", u"表/", "\xe8\xa1\xa8/"},
      {"ja_JP.SJIS", u"表/", "\x95\x5c/"},
      {"ja_JP.SJIS", u"caf\u00e9", "caf?"},  // no é in Shift-JIS
      {"ja_JP.EUC-JP", u"表", "\xc9\xbd"},
      {"C.UTF-8", u"a\xd800z", "a?z"},  // a lone high surrogate
      {"C.UTF-8", u"\xdcff", "\xff"},
  };
  for (const TCase& c : cases) {
    Use(c.locale);
    EXPECT_EQ(EncodeLocal(c.text), c.bytes) << c.locale;
  }
}

TEST_F(LocalTextTest, MessagesAreInTheLocalesCharacterSet) {
  struct TCase {
    const char* locale;
    std::string bytes;
  };
  const TCase cases[] = {
      {"C.UTF-8", "ストリームへの書き込みエラー"},
      {"ja_JP.SJIS",
       "\x83\x58\x83\x67\x83\x8a\x81\x5b\x83\x80\x82\xd6\x82\xcc\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x83\x47\x83\x89\x81\x5b"},
      {"ja_JP.EUC-JP",
       "\xa5\xb9\xa5\xc8\xa5\xea\xa1\xbc\xa5\xe0\xa4\xd8\xa4\xce\xbd\xf1\xa4\xad\xb9\xfe\xa4\xdf\xa5\xa8\xa5\xe9\xa1\xbc"},
      // A character set without the characters keeps the text as it is.
      {"C", "ストリームへの書き込みエラー"},
  };
  for (const TCase& c : cases) {
    Use(c.locale);
    EXPECT_EQ(MessageText("ストリームへの書き込みエラー"), c.bytes) << c.locale;
  }
}

TEST_F(LocalTextTest, PlainAsciiLocaleIsTakenWithUtf8) {
  struct TCase {
    const char* lc_all;
    const char* charset;
  };
  const TCase cases[] = {{"C", "UTF-8"}, {"POSIX", "UTF-8"}, {"ja_JP.SJIS", "SHIFT_JIS"}, {"C.UTF-8", "UTF-8"}};
  const char* const saved = std::getenv("LC_ALL");
  const std::string before = saved != nullptr ? saved : "";
  for (const TCase& c : cases) {
    setenv("LC_ALL", c.lc_all, 1);
    UseUserLocale();
    EXPECT_STREQ(nl_langinfo(CODESET), c.charset) << c.lc_all;
  }
  if (saved != nullptr) {
    setenv("LC_ALL", before.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace kestrum::platform
