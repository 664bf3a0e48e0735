#include "platform/console.h"

namespace kestrum::platform {

// The Windows program is a GUI program: it has no console, so no terminal.
bool ErrorIsTerminal() { return false; }

int ErrorTerminalColumns() { return 80; }

}  // namespace kestrum::platform
