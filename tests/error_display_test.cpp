/*
 * Checks how failures become user-visible text. ErrorText appends a period unless the message is
 * empty or its last character is a period or one of the marks listed below. The last character is
 * found by the code page, so a double-byte character counts as one. FailureMessage maps a caught
 * exception to its text, and ShowErrorOnConsole writes the ErrorText form plus a newline.
 */
#include "app/error_display.h"

#include <exception>
#include <new>
#include <sstream>

#include <gtest/gtest.h>

#include "listing/errors.h"
#include "ui/guard.h"

namespace kestrum {
namespace {

using platform::TCodePage;

// For example, "disk full", "what?" and "key:" gain a period, while "stop!", "(note)", "a, " and
// "line\n" are left as they are.
TEST(ErrorDisplay, PeriodRule) {
  const TCodePage utf8(TCodePage::Kind::Utf8);
  struct TCase {
    std::string message;
    std::string shown;
  };
  const TCase cases[] = {
      {"", ""},
      {"disk full", "disk full."},
      {"code 7", "code 7."},
      {"ends in a period.", "ends in a period."},
      {"what?", "what?."},
      {"see /tmp/", "see /tmp/."},
      {"key:", "key:."},
      {"stop!", "stop!"},
      {"(note)", "(note)"},
      {"a, ", "a, "},
      {"quoted\"", "quoted\""},
      {"dash-", "dash-"},
      {"line\n", "line\n"},
      {"\x01", "\x01"},
      {EWriteError().what(), "ストリームへの書き込みエラー."},
      {EFCreateError("/no/such/dir/list.csv").what(), "ファイル /no/such/dir/list.csv を作成できません."},
      {EFCreateError("").what(), "ファイル  を作成できません."},
  };
  // Streaming the message names the failing case in the report.
  for (const TCase& c : cases) EXPECT_EQ(ErrorText(c.message, utf8), c.shown) << c.message;
}

TEST(ErrorDisplay, LastCharacterByTheCodePage) {
  // In Shift-JIS 0x81 0x2E would be cut wrongly by a byte test; 0x82 0xA0 is one character.
  const TCodePage sjis(TCodePage::Kind::ShiftJis);
  // Each pair is a single double-byte character, so the period is appended even where the trail
  // byte alone lies in the ASCII range.
  EXPECT_EQ(ErrorText("\x82\xA0", sjis), "\x82\xA0.");
  EXPECT_EQ(ErrorText("\x95\x5C", sjis), "\x95\x5C.");
  // Single-byte: the last byte alone decides.
  EXPECT_EQ(ErrorText("caf\xE9", TCodePage(TCodePage::Kind::SingleByte)), "caf\xE9.");
}

TEST(ErrorDisplay, MessageOfEveryFailure) {
  EXPECT_EQ(FailureMessage(std::make_exception_ptr(std::bad_alloc())), "メモリが不足しています");
  EXPECT_EQ(FailureMessage(std::make_exception_ptr(EWriteError())), "ストリームへの書き込みエラー");
  // An exception that is not an error type gives an empty string, not a generic text.
  EXPECT_EQ(FailureMessage(std::make_exception_ptr(7)), "");
}

TEST(ErrorDisplay, ConsoleGetsTheTextAndALineEnd) {
  std::ostringstream err;
  ShowErrorOnConsole("ok", err);
  // Shows that the period rule is applied before the line end.
  EXPECT_EQ(err.str(), "ok.\n");
}

}  // namespace
}  // namespace kestrum
