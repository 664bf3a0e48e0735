// The Windows sources' reading of a FILETIME.
#pragma once

#include <windows.h>

#include <cstdint>

namespace kestrum::platform {

// The count of 100-nanosecond intervals that `t` holds.
inline std::int64_t FileTimeValue(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

}  // namespace kestrum::platform
