// The one place where a failure reaches the user.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace kestrum {

// The text shown for `message`: a "." is appended when its last whole
// character is above "." (letters, digits, "/", ":", "?", any multi-byte
// character); a message ending in a code from 0x01 to 0x2E, or an empty one,
// is kept as it is.
std::string ErrorText(std::string_view message, const platform::TCodePage& code_page);

// Shows `message` in the error box and returns when it is dismissed: its error
// text, the application's name as caption, the critical icon and one OK
// button, modal for the whole application, over the active window. A mouse
// grab is released first.
void ShowError(std::string_view message);

// Shows `message` where no window can: its error text and a line end on `err`.
void ShowErrorOnConsole(std::string_view message, std::ostream& err);

}  // namespace kestrum
