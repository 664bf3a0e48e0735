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

// Shows `message` where no window can: its error text and a line end on `err`.
void ShowErrorOnConsole(std::string_view message, std::ostream& err);

}  // namespace kestrum
