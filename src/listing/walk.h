// The walk of a listing run: the lines of every directory, read by several
// threads at once, handed on in the order a single thread would write them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "listing/options.h"
#include "listing/progress.h"

namespace kestrum {

// Takes the next pieces of the listing's text, in order; they are valid
// during the call only. A failure it throws ends the walk, and Walk throws it.
using TWalkSink = std::function<void(std::span<const std::string_view> pieces)>;

// Hands to `sink` the lines of the directory that options.RootPrefix selects
// and, when descending, of every directory below it in first-in-first-out
// order (the subdirectories of one directory queued in its enumeration
// order), as RunListing writes them, while the walk goes on: what is not yet
// handed on stays in memory, at most about tuning.HeldBytes beyond the
// directories being read. A directory that cannot be read is skipped. Every
// directory is entered at most once, by the first path to it in the
// listing's order; a link into the listed tree, to its root or to a
// directory that holds the root keeps its line but is not entered (the rule
// is TWalkOrder's). The bytes are the same for any tuning: several threads read
// pending directories at once and share the facts of a large directory's
// entries, more of them while they wait on the file system, and every
// directory's lines and queued subdirectories are taken in the order of the
// pending list. `sink` is called on the calling thread. `utc_offset` is as
// for FormatEntry. `progress`, when given, is kept up to date and its
// Stop() ends the walk, which then throws EStopped. Throws std::bad_alloc
// when not even one reading thread can be started.
void Walk(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset,
          const TWalkSink& sink, TListingProgress* progress = nullptr);

}  // namespace kestrum
