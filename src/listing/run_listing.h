// One listing run: the walk, level by level, into the output file.
#pragma once

#include "listing/options.h"
#include "listing/progress.h"

namespace kestrum {

// Creates or empties the output file, lists the root directory and, when
// descending, every directory below it in first-in-first-out order, writing
// the lines in that order as the walk goes, each ended by CR LF, so that
// memory holds only what is not yet written. A directory that cannot be
// read is skipped silently; each directory is entered once, and a link into
// the listed tree, to its root or to a directory that holds the root keeps
// its line but is not entered (Walk).
// Throws EFCreateError before any directory is read when the file cannot be
// created, and EWriteError when the text cannot be written in full (the
// file keeps what reached it, and the walk stops); std::bad_alloc when memory
// runs out. Its work is shared out as `tuning` says; the same bytes for any.
// `progress`, when given, follows the run from another thread and may stop
// it: the output file is then emptied and EStopped thrown.
void RunListing(const TListingOptions& options, const TListingTuning& tuning, TListingProgress* progress = nullptr);

// For tests: the run with the default tuning, followed by no one.
void RunListing(const TListingOptions& options);

}  // namespace kestrum
