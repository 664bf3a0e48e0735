/*
 * Takes the arguments the shell split, dropping empty ones.
 */
#include "settings/command_line.h"

namespace kestrum {

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  return CommandLineArguments(argc, argv);
}

}  // namespace kestrum
