#include "settings/command_line.h"

namespace kestrum {

std::vector<std::string> CommandLineArguments(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i][0] != '\0') args.emplace_back(argv[i]);
  }
  return args;
}

}  // namespace kestrum
