// The program's arguments.
#pragma once

#include <string>
#include <vector>

namespace kestrum {

// The arguments after the program's name, in order, each byte for byte;
// empty arguments are skipped, as an empty pair of quotes separates items.
std::vector<std::string> CommandLineArguments(int argc, const char* const* argv);

}  // namespace kestrum
