// The unattended run: a directory and an output file from the command line.
#pragma once

#include <string>

#include "listing/options.h"

namespace kestrum {

// The choices a run takes when nothing else is stored: hidden, system and
// read-only entries, the time and size columns, no descent.
inline constexpr TSearchFilter kDefaultFilter = sfHide | sfSystem | sfReadOnly;
inline constexpr TOutputColumns kDefaultColumns = ocTime | ocSize;
inline constexpr bool kDefaultDescend = false;

// The options of an unattended run into `output` from `directory`, both used
// verbatim (no separator is added to the directory).
TListingOptions BatchListingOptions(const std::string& directory, const std::string& output);

}  // namespace kestrum
