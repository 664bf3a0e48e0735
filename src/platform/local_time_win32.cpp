#include <windows.h>

#include <cstdint>

#include "platform/local_time.h"

namespace kestrum::platform {
namespace {

std::int64_t Value(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

}  // namespace

// FileTimeToLocalFileTime applies the zone's bias as it stands now, whatever
// the time converted: the offset it gives for the present moment is the one
// it gives for every entry.
std::int64_t LocalUtcOffsetNow() {
  FILETIME utc{};
  GetSystemTimeAsFileTime(&utc);
  FILETIME local{};
  if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
  return (Value(local) - Value(utc)) / 10000000;
}

}  // namespace kestrum::platform
