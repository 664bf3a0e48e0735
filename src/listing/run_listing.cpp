#include "listing/run_listing.h"

#include <cstdint>

#include "listing/errors.h"
#include "listing/walk.h"
#include "platform/local_time.h"
#include "platform/output_file.h"

namespace kestrum {

void RunListing(const TListingOptions& options) { RunListing(options, TListingTuning{}); }

void RunListing(const TListingOptions& options, const TListingTuning& tuning, TListingProgress* progress) {
  platform::TOutputFile file;
  if (!file.Create(options.OutputPath)) throw EFCreateError(options.OutputPath);
  // One offset for the whole run, as the zone stands when it starts.
  const std::int64_t utc_offset = platform::LocalUtcOffsetNow();
  try {
    Walk(
        options, tuning, utc_offset,
        [&file](std::span<const std::string_view> pieces) {
          if (!file.Write(pieces)) throw EWriteError();
        },
        progress);
  } catch (const EStopped&) {
    // No part of a listing may pass for the whole of it.
    file.Empty();
    throw;
  }
}

}  // namespace kestrum
