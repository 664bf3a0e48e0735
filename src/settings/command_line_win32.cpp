/*
 * Splits the process's whole command line with SplitCommandLine, ignoring argc and argv.
 */
#include <windows.h>

#include "settings/command_line.h"

namespace kestrum {

std::vector<std::string> ProgramArguments(int /*argc*/, const char* const* /*argv*/) {
  return SplitCommandLine(GetCommandLineA());
}

}  // namespace kestrum
