// How a run's progress reads to its user, in the window's caption and on a
// terminal.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum {

// `count` in decimal with its thousands grouped by ",": "12,345".
std::string GroupedCount(std::uint64_t count);

}  // namespace kestrum
