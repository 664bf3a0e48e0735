// The entry filter and the CSV line of one entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "listing/options.h"
#include "listing/output_text.h"
#include "platform/directory.h"

namespace kestrum {

// Appends the CSV line of `rec`, ended by CR LF, to `lines`, unless `rec` is
// "." or "..", or it has a kind (hidden, system, directory, read-only, tested
// in that order) that `filter` does not hold. The columns are the name
// (`prefix` + name with ocAbs), then, as `columns` asks, the local time to the
// minute, the size and the attribute tokens. A field holding a control
// character, a space, a comma or a double quote is enclosed in double quotes,
// with its double quotes doubled. `utc_offset` (seconds) turns UTC into local
// time. Returns whether a line was appended.
bool FormatEntry(TOutputText& lines, const platform::TSearchRec& rec, std::string_view prefix,
                 TOutputColumns columns, TSearchFilter filter, std::int64_t utc_offset);

// A prefix looked at once for every entry of its directory: whether it holds
// a character that makes a field with it quoted. A deep directory's prefix is
// long, and each of its lines would scan it again.
struct TLinePrefix {
  explicit TLinePrefix(std::string_view prefix);
  // For a prefix already known to need quotes or not (its parent's answer,
  // and its own name's).
  TLinePrefix(std::string_view prefix, bool quoted) : text(prefix), needs_quotes(quoted) {}
  std::string_view text;
  bool needs_quotes;
};

// Whether a field holding `s` is quoted.
bool NeedsQuotes(std::string_view s);

// The same for an entry of the directory of `prefix`.
bool FormatEntry(TOutputText& lines, const platform::TSearchRec& rec, const TLinePrefix& prefix,
                 TOutputColumns columns, TSearchFilter filter, std::int64_t utc_offset);

}  // namespace kestrum
