/*
 * Reads the zone's current UTC offset from localtime_r's tm_gmtoff, or 0 when conversion fails.
 */
#include <ctime>

#include "platform/local_time.h"

namespace kestrum::platform {

std::int64_t LocalUtcOffsetNow() {
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace kestrum::platform
