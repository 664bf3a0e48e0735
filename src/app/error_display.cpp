/*
 * Turns a failure message into the text the user sees, then shows it in the toolkit's modal error
 * box or writes it as one line to a console stream.
 */
#include "app/error_display.h"

#include <ostream>

#include "ui/toolkit.h"

namespace kestrum {

std::string ErrorText(std::string_view message, const platform::TCodePage& code_page) {
  std::string text(message);
  const std::string_view last = code_page.LastChar(message);
  // "disk full" becomes "disk full."; a message ending in ")" is kept, since that byte is below
  // ".".
  if (!last.empty() && (last.size() > 1 || static_cast<unsigned char>(last[0]) > '.')) text += '.';
  return text;
}

void ShowError(std::string_view message) {
  ui::ReleaseMouseCapture();
  ui::ShowErrorBox(ErrorText(message, platform::CurrentCodePage()), ui::ApplicationTitle());
}

void ShowErrorOnConsole(std::string_view message, std::ostream& err) {
  err << ErrorText(message, platform::CurrentCodePage()) << '\n';
  err.flush();
}

}  // namespace kestrum
