#include "listing/run_listing.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "listing/errors.h"
#include "listing/format_entry.h"
#include "listing/output_text.h"
#include "platform/directory.h"
#include "platform/local_time.h"
#include "platform/output_file.h"

namespace kestrum {
namespace {

constexpr std::uint32_t kNoParent = UINT32_MAX;

// A directory the walk has entered, with the one it was found in.
struct TVisited {
  platform::TDirId id;
  std::uint32_t parent;
};

// A directory waiting to be read: its prefix and the visited directory it was found in.
struct TPending {
  std::string prefix;
  std::uint32_t parent;
};

// Whether `id` contains the directory `from` that it was found in: one of
// the walked directories that lead to it, or one that holds the root on disk.
bool IsAncestor(const std::vector<TVisited>& visited, std::uint32_t from, const platform::TDirId& id,
                const std::vector<platform::TDirId>& above_root) {
  for (std::uint32_t i = from; i != kNoParent; i = visited[i].parent) {
    if (visited[i].id == id) return true;
  }
  return std::find(above_root.begin(), above_root.end(), id) != above_root.end();
}

}  // namespace

void RunListing(const TListingOptions& options) {
  platform::TOutputFile file;
  if (!file.Create(options.OutputPath)) throw EFCreateError(options.OutputPath);

  // One offset for the whole run, as the zone stands when it starts.
  const std::int64_t utc_offset = platform::LocalUtcOffsetNow();
  TOutputText lines;
  std::deque<TPending> pending;
  std::vector<TVisited> visited;
  platform::TDirectory dir;
  platform::TSearchRec rec;
  // A directory that contains the one it was found in (through a link) keeps
  // its line but is not entered: the walk would never end, or would list
  // what lies beside the root.
  std::vector<platform::TDirId> above_root;

  std::string prefix = options.RootPrefix;
  std::uint32_t parent = kNoParent;
  while (true) {
    if (dir.Open(prefix) && !IsAncestor(visited, parent, dir.Id(), above_root)) {
      const auto self = static_cast<std::uint32_t>(visited.size());
      if (options.Descend && visited.empty()) above_root = dir.Ancestors();
      visited.push_back({dir.Id(), parent});
      while (dir.Next(rec)) {
        FormatEntry(lines, rec, prefix, options.Columns, options.Filter, utc_offset);
        // Every directory is queued, whatever the filter let through; without
        // descent nothing queued would be read, so nothing is.
        if (options.Descend && (rec.Attr & platform::faDirectory) && rec.Name != "." && rec.Name != "..") {
          std::string child;
          child.reserve(prefix.size() + rec.Name.size() + 1);
          child.append(prefix).append(rec.Name).push_back(platform::kPathSeparator);
          pending.push_back({std::move(child), self});
        }
      }
      dir.Close();
    }
    if (pending.empty()) break;
    prefix = std::move(pending.front().prefix);
    parent = pending.front().parent;
    pending.pop_front();
  }

  const std::vector<std::string_view> pieces = lines.Pieces();
  if (!file.Write(pieces)) throw EWriteError();
}

}  // namespace kestrum
