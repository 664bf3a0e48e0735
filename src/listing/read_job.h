// What passes between the listing's order (walk_order.h) and the threads
// that read directories (readers.h): a directory to read, what a read of it
// found, and the directory as those found in it need it to be opened.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "listing/output_text.h"
#include "platform/directory.h"

namespace kestrum {

// A directory found in a read, as the order decides whether to enter it.
struct TFoundDir {
  std::string name;
  std::optional<platform::TDirId> id;  // where its facts told it
  bool link = false;                   // a link that leads to a directory
  platform::TWithin within = platform::TWithin::kInside;  // a link's: where it leads
  std::string exact;                   // where it really is, when its prefix does not say it
};

// The lines and the found directories of one read of a directory, or of one
// chunk of a large read, in entry order.
struct TStretch {
  TOutputText text;
  std::vector<TFoundDir> found;
  std::uint32_t lines = 0;
};

// A directory that was read, while the directories found in it wait to be
// opened: its prefix, and its handle for opening them by their names. Every
// one of them holds it from when it is queued until it is opened, and the
// directory itself until its listing is taken whole; the last to let go
// releases both, so that memory and handles follow the directories waiting,
// not the listing's depth.
class TParentDir {
 public:
  // `kept` counts the handles that every TParentDir of one walk keeps;
  // `quoted`: whether a field that holds the prefix is quoted.
  TParentDir(std::string prefix, bool quoted, std::atomic<unsigned>* kept)
      : prefix_(std::move(prefix)), quoted_(quoted), kept_(kept) {}
  TParentDir(const TParentDir&) = delete;
  TParentDir& operator=(const TParentDir&) = delete;
  ~TParentDir() { Release(); }

  // Valid while held.
  const std::string& Prefix() const { return prefix_; }
  const platform::TDirHandle& Handle() const { return handle_; }
  // Whether its prefix makes a field quoted: a deep directory's prefix is
  // long, and those found in it take the answer and look at their names only.
  bool PrefixQuoted() const { return quoted_; }

  // Keeps `handle` (counted in `kept`) until released. Called by its reader
  // before any directory found in it is queued.
  void Keep(platform::TDirHandle handle) {
    if (!handle) return;
    kept_->fetch_add(1, std::memory_order_relaxed);
    handle_ = std::move(handle);
  }

  // One more holds it: a directory found in it was queued.
  void Hold() { holds_.fetch_add(1, std::memory_order_relaxed); }
  // One holder is done with it; the last releases the prefix and the handle.
  void Let() {
    if (holds_.fetch_sub(1, std::memory_order_acq_rel) == 1) Release();
  }

 private:
  void Release() {
    if (handle_) {
      handle_ = platform::TDirHandle();
      kept_->fetch_sub(1, std::memory_order_relaxed);
    }
    std::string().swap(prefix_);
  }

  std::atomic<unsigned> holds_{1};  // the directory's own, until its listing is taken whole
  std::string prefix_;
  const bool quoted_;
  platform::TDirHandle handle_;
  std::atomic<unsigned>* const kept_;
};

// One directory of the pending list, from when its read is handed to the
// readers until its listing is taken whole.
struct TReadJob {
  TReadJob(std::uint64_t number, std::shared_ptr<TParentDir> found_in, std::string its_name,
           std::optional<platform::TDirId> its_id, std::string its_exact)
      : seq(number), parent(std::move(found_in)), name(std::move(its_name)), expected(its_id),
        exact(std::move(its_exact)) {}

  // Its place in the pending list, counted from the root's 0.
  const std::uint64_t seq;
  // Set by the order; the reader lets `parent` go once the directory is open.
  std::shared_ptr<TParentDir> parent;  // none for the root
  std::string name;                    // in the parent; the root's: its whole prefix
  std::optional<platform::TDirId> expected;
  std::string exact;

  // Set by its reader before it hands on anything of it: the directory as it
  // was opened, and its identity; no `opened` when it could not be read.
  std::shared_ptr<TParentDir> opened;
  platform::TDirId id;

  // Set when its listing is next to be written: it reads on whatever the
  // lines held ahead of the writer.
  std::atomic<bool> front{false};
};

}  // namespace kestrum
