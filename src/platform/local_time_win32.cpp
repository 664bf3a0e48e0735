#include <windows.h>

#include <cstdint>

#include "platform/file_time_win32.h"
#include "platform/local_time.h"

namespace kestrum::platform {

// FileTimeToLocalFileTime applies the zone's bias as it stands now, whatever
// the time converted: the offset it gives for the present moment is the one
// it gives for every entry.
std::int64_t LocalUtcOffsetNow() {
  FILETIME utc{};
  GetSystemTimeAsFileTime(&utc);
  FILETIME local{};
  if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
  return (FileTimeValue(local) - FileTimeValue(utc)) / 10000000;
}

}  // namespace kestrum::platform
