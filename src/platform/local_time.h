// The local time zone as the listing sees it.
#pragma once

#include <cstdint>

namespace kestrum::platform {

// Seconds to add to a UTC time to get local time, as the zone stands now
// (daylight saving included); a run takes it once and applies it to every entry.
std::int64_t LocalUtcOffsetNow();

}  // namespace kestrum::platform
