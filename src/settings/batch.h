// The listing that the stored choices describe, and the unattended run.
#pragma once

#include <string>
#include <vector>

#include "listing/options.h"
#include "settings/settings_store.h"

namespace kestrum {

// The request that `settings` describe: the two paths' bytes, a kind bit for
// each ticked kind, a column bit for each ticked column, or every column
// (ocAll) whenever "All" is ticked.
TListingOptions ListingOptionsOf(const TSavedSettings& settings);

// Whether the program's arguments (empty ones left out) ask for the
// unattended run: a directory and an output file, anything after them ignored.
inline bool AsksForUnattendedRun(const std::vector<std::string>& arguments) { return arguments.size() >= 2; }

// The options of an unattended run into `output` from `directory`, both used
// verbatim (no separator is added to the directory), with the stored choices.
// Throws the store's failure when they cannot be read.
TListingOptions BatchListingOptions(const std::string& directory, const std::string& output);

}  // namespace kestrum
