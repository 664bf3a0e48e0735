// Standard error as a terminal, where a line can be rewritten in place.
#pragma once

namespace kestrum::platform {

// Whether standard error is a terminal.
bool ErrorIsTerminal();

// The width of standard error's terminal in columns; 80 where it does not
// say (or standard error is no terminal).
int ErrorTerminalColumns();

}  // namespace kestrum::platform
