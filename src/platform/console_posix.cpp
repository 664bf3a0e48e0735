/*
 * Asks standard error about its terminal through isatty and TIOCGWINSZ; a failed ioctl or zero
 * width gives 80 columns.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console.h"

namespace kestrum::platform {

bool ErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int ErrorTerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

}  // namespace kestrum::platform
