// The walk of a listing run: the lines of every directory, read by several
// threads at once, in the order a single thread would write them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/options.h"
#include "listing/output_text.h"

namespace kestrum {

// The lines of a walk, held as pieces of the texts its threads wrote.
class TWalkText {
 public:
  TWalkText(std::vector<TOutputText> texts, std::vector<std::string_view> pieces)
      : texts_(std::move(texts)), pieces_(std::move(pieces)) {}

  // The lines in order, for one gathered write; valid while this object lives.
  const std::vector<std::string_view>& Pieces() const { return pieces_; }

  // The lines as one string.
  std::string Str() const;

 private:
  std::vector<TOutputText> texts_;
  std::vector<std::string_view> pieces_;
};

// The lines of the directory that options.RootPrefix selects and, when
// descending, of every directory below it in first-in-first-out order (the
// subdirectories of one directory queued in its enumeration order), as
// RunListing writes them. A directory that cannot be read is skipped; one
// that contains the directory it was found in keeps its line but is not
// entered. The bytes are the same for any tuning: `tuning.Threads` threads
// (0: the platform's choice) read several pending directories at once and share
// the facts of a large directory's entries, and every directory's lines and
// queued subdirectories are taken in the order of the pending list.
// `utc_offset` is as for FormatEntry.
TWalkText Walk(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset);

}  // namespace kestrum
