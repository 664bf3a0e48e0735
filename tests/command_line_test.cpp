#include "settings/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

using platform::TCodePage;
using TArgs = std::vector<std::string>;

TEST(SplitCommandLine, ItemsAfterTheProgramsName) {
  const TCodePage sjis(TCodePage::Kind::ShiftJis);
  const TCodePage utf8(TCodePage::Kind::Utf8);
  const TCodePage single(TCodePage::Kind::SingleByte);
  struct TCase {
    std::string line;
    TArgs args;
    const TCodePage& code_page;
  };
  const TCase cases[] = {
      {"", {}, sjis},
      {"   \t ", {}, sjis},
      {"kestrum.exe", {}, sjis},
      {"\"C:\\Program Files\\kestrum.exe\"", {}, sjis},
      {"  k C:\\data\\ C:\\out.csv", {"C:\\data\\", "C:\\out.csv"}, sjis},
      {"k C:\\a\\ C:\\o.csv third fourth", {"C:\\a\\", "C:\\o.csv", "third", "fourth"}, sjis},
      // Tabs and the other control codes separate; 0x7F does not.
      {"k\tC:\\a\\\t\tC:\\o.csv", {"C:\\a\\", "C:\\o.csv"}, sjis},
      {"k\x01" "a\x1f" "b\x7f" "c", {"a", "b\x7f" "c"}, sjis},
      // No escape character: a backslash right before a closing quote stays,
      // and the next item starts after the quote.
      {"\"C:\\Program Files\\k.exe\" \"C:\\My Documents\\\" C:\\o.csv", {"C:\\My Documents\\", "C:\\o.csv"}, sjis},
      {"k \"C:\\a b\\\"C:\\o.csv", {"C:\\a b\\C:\\o.csv"}, sjis},
      // Quotes around part of an item are removed and the parts joined.
      {"k C:\\\"My Docs\"\\sub\\ out", {"C:\\My Docs\\sub\\", "out"}, sjis},
      {"k a\"\"b", {"ab"}, sjis},
      // An empty pair of quotes separates: the next item is the first argument.
      {"k \"\" C:\\o.csv", {"C:\\o.csv"}, sjis},
      {"k \"\"C:\\a\\ out", {"C:\\a\\", "out"}, sjis},
      {"k a \"\"\"\" b", {"a", "b"}, sjis},
      {"k \"\"\"a b\"", {"a b"}, sjis},
      // A quote without its pair lasts to the end; a lone one at the end is
      // an empty item, which ends the count.
      {"k \"C:\\a b\\ c", {"C:\\a b\\ c"}, sjis},
      {"k a \"", {"a"}, sjis},
      {"k a \"\"\"", {"a"}, sjis},
      // The text ends at its first zero byte.
      {std::string("k a\0b c", 7), {"a"}, sjis},
      // Shift-JIS: 表 (0x95 0x5C) ends in the byte of a backslash, which is
      // no escape either; half-width katakana are single bytes; a lead byte
      // at the end, or before a byte that is no trail byte, is a character
      // of its own. No trail byte is below 0x40, so none is a quote or a
      // separator.
      {"k \"C:\\\x95\x5c\\\" C:\\\x95\x5c.csv", {"C:\\\x95\x5c\\", "C:\\\x95\x5c.csv"}, sjis},
      {"k \"\x95\x5c\"\x95\x5c", {"\x95\x5c\x95\x5c"}, sjis},
      {"k \xb1 \xb2\xb3", {"\xb1", "\xb2\xb3"}, sjis},
      {"k a\x81", {"a\x81"}, sjis},
      {"k \"\x81\" b", {"\x81", "b"}, sjis},
      {"k \x81 b", {"\x81", "b"}, sjis},
      // Other code pages.
      {"k \"C:\\\xe8\xa1\xa8 x\\\" y", {"C:\\\xe8\xa1\xa8 x\\", "y"}, utf8},
      {"k \xe9\xa0 \"a\xa0\"", {"\xe9\xa0", "a\xa0"}, single},
  };
  for (const TCase& c : cases) EXPECT_EQ(SplitCommandLine(c.line, c.code_page), c.args) << '[' << c.line << ']';
}

}  // namespace
}  // namespace kestrum
