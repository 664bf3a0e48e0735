#include "listing/walk.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "listing/format_entry.h"
#include "platform/directory.h"

namespace kestrum {
namespace {

using platform::TDirectory;
using platform::TDirEntry;
using platform::TDirId;
using platform::TNameBatch;
using platform::TWantedFacts;

// A directory the walk has entered and found subdirectories in, with the one
// it was found in; it never moves once made, so pending directories point to it.
struct TVisited {
  TDirId id;
  const TVisited* parent;
};

// A directory found and queued, with the identity the facts of its entry
// gave and where it is when its prefix does not say it exactly.
struct TFound {
  std::string prefix;
  std::optional<TDirId> expected;
  std::string exact;
};

// The lines and the found directories of a stretch of one directory's entries.
struct TStretch {
  std::vector<std::string_view> pieces;
  std::vector<TFound> found;
};

// A directory of the pending list: waiting, being read, or read and waiting
// for its turn to be taken into the listing.
struct TJob {
  TJob(TFound found, const TVisited* found_in) : dir(std::move(found)), parent(found_in) {}
  TFound dir;
  const TVisited* parent = nullptr;  // none for the root
  bool done = false;
  bool entered = false;
  TDirId id;
  std::vector<TStretch> stretches;  // in entry order
};

// The facts of one entry, read ahead of its line.
struct TEntryFacts {
  platform::TSearchRec rec;
  std::optional<TDirId> leads_to;
  bool kept = false;  // false: it vanished before its facts were read
};

// One thread's directory, buffers and text.
struct TWorker {
  explicit TWorker(std::size_t read_bytes) : batches{TNameBatch(read_bytes), TNameBatch(read_bytes)} {}
  TDirectory dir;
  TNameBatch batches[2];
  std::size_t open[2] = {0, 0};  // chunks of each batch not yet done; under the walk's lock
  TOutputText text;
  // Room for the facts of the entries being listed, and the order they are read in.
  std::vector<TEntryFacts> facts;
  std::vector<std::uint32_t> order;
};

// A stretch of a large read whose facts and lines any thread may take on.
// Its reader keeps the directory open and the batch unchanged until it is done.
struct TChunk {
  TJob* job;
  TWorker* reader;
  int batch;
  std::size_t begin;
  std::size_t end;
  std::size_t stretch;  // its place in job->stretches
};

// Whether `id` contains the directory `from` that it was found in: one of
// the walked directories that lead to it, or one that holds the root on disk.
bool IsAncestor(const TVisited* from, const TDirId& id, const std::vector<TDirId>& above_root) {
  for (const TVisited* v = from; v != nullptr; v = v->parent) {
    if (v->id == id) return true;
  }
  return std::find(above_root.begin(), above_root.end(), id) != above_root.end();
}

class TWalk {
 public:
  TWalk(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset);
  TWalkText Run();

 private:
  using TLock = std::unique_lock<std::mutex>;

  void Guarded(TWorker& w);
  void Work(TWorker& w);
  void ReadDirectory(TJob& job, TWorker& w);
  void ListEntries(const TDirectory& dir, std::span<const TDirEntry> entries, const std::string& prefix,
                   TStretch& stretch, TWorker& w) const;
  void RunChunk(TLock& lock, TWorker& w);
  bool WaitFor(const std::size_t& open, TLock& lock, TWorker& w);
  void Commit();
  void Fail(std::exception_ptr error);

  const TListingOptions& options_;
  const std::int64_t utc_offset_;
  const unsigned threads_;
  const std::size_t read_bytes_;
  const std::size_t chunk_entries_;
  // Facts for an entry that may be listed, and for one that its name keeps out.
  TWantedFacts wanted_;
  TWantedFacts wanted_unlisted_;
  // Written by the root's reader before any other directory is queued.
  std::vector<TDirId> above_root_;

  std::mutex mutex_;
  std::condition_variable wake_;
  // Everything below is guarded by mutex_.
  std::deque<TJob> jobs_;  // the pending list, from the first not yet taken into the listing
  std::size_t next_job_ = 0;  // the first of jobs_ not yet being read
  std::deque<TChunk> chunks_;
  std::deque<TVisited> visited_;
  std::vector<std::string_view> pieces_;
  unsigned sleeping_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
};

TWalk::TWalk(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset)
    : options_(options),
      utc_offset_(utc_offset),
      threads_(tuning.Threads != 0 ? tuning.Threads : platform::ReadingThreads()),
      read_bytes_(tuning.ReadBytes),
      chunk_entries_(std::max<std::size_t>(tuning.ChunkEntries, 1)) {
  // What FormatEntry looks at: the columns, and the kinds the filter keeps out.
  constexpr TSearchFilter kAllKinds = sfSystem | sfDir | sfReadOnly;
  const TSearchFilter left_out = static_cast<TSearchFilter>(~options.Filter & kAllKinds);
  if ((options.Columns & (ocTime | ocSize | ocAttr)) || (left_out & sfReadOnly)) {
    wanted_ = TWantedFacts::kAll;
  } else if (options.Descend || left_out) {
    wanted_ = TWantedFacts::kKind;
  } else {
    wanted_ = TWantedFacts::kName;
  }
  // Descending needs to know which entries are directories, listed or not.
  wanted_unlisted_ = options.Descend ? TWantedFacts::kKind : TWantedFacts::kName;
}

TWalkText TWalk::Run() {
  jobs_.emplace_back(TFound{options_.RootPrefix, std::nullopt, {}}, nullptr);
  std::vector<std::unique_ptr<TWorker>> workers;
  for (unsigned i = 0; i < threads_; ++i) workers.push_back(std::make_unique<TWorker>(read_bytes_));
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < threads_; ++i) {
    try {
      threads.emplace_back([this, &w = *workers[i]] { Guarded(w); });
    } catch (const std::system_error&) {
      break;  // fewer threads: the work waits for those there are
    }
  }
  Guarded(*workers[0]);
  for (std::thread& t : threads) t.join();
  if (error_) std::rethrow_exception(error_);
  std::vector<TOutputText> texts;
  for (const auto& w : workers) texts.push_back(std::move(w->text));
  return TWalkText(std::move(texts), std::move(pieces_));
}

void TWalk::Fail(std::exception_ptr error) {
  if (!error_) error_ = std::move(error);
  stop_ = true;
  // Chunks not yet taken never will be: their readers stop waiting for them.
  for (const TChunk& c : chunks_) --c.reader->open[c.batch];
  chunks_.clear();
  wake_.notify_all();
}

void TWalk::Guarded(TWorker& w) {
  try {
    Work(w);
  } catch (...) {
    const TLock lock(mutex_);
    Fail(std::current_exception());
  }
}

// Chunks first, since their readers wait for them; then the next pending
// directory; else sleep until either comes or every directory is listed.
void TWalk::Work(TWorker& w) {
  TLock lock(mutex_);
  while (!stop_) {
    if (!chunks_.empty()) {
      RunChunk(lock, w);
    } else if (next_job_ < jobs_.size()) {
      TJob& job = jobs_[next_job_++];
      lock.unlock();
      ReadDirectory(job, w);
      lock.lock();
      job.done = true;
      Commit();
    } else if (jobs_.empty()) {
      break;
    } else {
      ++sleeping_;
      wake_.wait(lock);
      --sleeping_;
    }
  }
}

// Takes the finished directories at the front of the pending list into the
// listing, in order: their lines, then their subdirectories at the list's end.
void TWalk::Commit() {
  // A stopped walk keeps every directory until its threads are gone.
  if (stop_) return;
  bool queued = false;
  while (!jobs_.empty() && jobs_.front().done) {
    TJob& job = jobs_.front();
    for (const TStretch& stretch : job.stretches) {
      for (const std::string_view piece : stretch.pieces) {
        // Pieces that one thread wrote one after the other become one.
        if (!pieces_.empty() && pieces_.back().data() + pieces_.back().size() == piece.data()) {
          pieces_.back() = std::string_view(pieces_.back().data(), pieces_.back().size() + piece.size());
        } else {
          pieces_.push_back(piece);
        }
      }
    }
    const TVisited* self = nullptr;
    for (TStretch& stretch : job.stretches) {
      for (TFound& found : stretch.found) {
        if (self == nullptr) self = &visited_.emplace_back(TVisited{job.id, job.parent});
        jobs_.emplace_back(std::move(found), self);
        queued = true;
      }
    }
    jobs_.pop_front();
    --next_job_;
  }
  if ((queued || jobs_.empty()) && sleeping_ > 0) wake_.notify_all();
}

void TWalk::RunChunk(TLock& lock, TWorker& w) {
  const TChunk c = chunks_.front();
  chunks_.pop_front();
  lock.unlock();
  TStretch stretch;
  std::exception_ptr error;
  try {
    const TOutputText::TMark mark = w.text.End();
    const std::span<const TDirEntry> entries = c.reader->batches[c.batch].Entries();
    ListEntries(c.reader->dir, entries.subspan(c.begin, c.end - c.begin), c.job->dir.prefix, stretch, w);
    w.text.PiecesSince(mark, stretch.pieces);
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  // Done either way, so that its reader stops waiting.
  --c.reader->open[c.batch];
  if (error) {
    Fail(error);
  } else if (!stop_) {
    c.job->stretches[c.stretch] = std::move(stretch);
  }
  if (sleeping_ > 0) wake_.notify_all();
}

// Until no chunk counted by `open` is left, takes on chunks or sleeps; false
// when the walk stops. Chunks already taken are waited for even then: they
// still use their reader's directory and batch.
bool TWalk::WaitFor(const std::size_t& open, TLock& lock, TWorker& w) {
  while (open > 0) {
    if (!chunks_.empty()) {
      RunChunk(lock, w);
    } else {
      ++sleeping_;
      wake_.wait(lock);
      --sleeping_;
    }
  }
  return !stop_;
}

// The facts first, in inode order, then the lines in entry order.
void TWalk::ListEntries(const TDirectory& dir, std::span<const TDirEntry> entries, const std::string& prefix,
                        TStretch& stretch, TWorker& w) const {
  const auto count = static_cast<std::uint32_t>(entries.size());
  w.facts.resize(count);
  w.order.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) w.order[i] = i;
  if (wanted_ != TWantedFacts::kName) {
    std::sort(w.order.begin(), w.order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return entries[a].Inode < entries[b].Inode; });
  }
  for (const std::uint32_t i : w.order) {
    const TDirEntry& entry = entries[i];
    TEntryFacts& facts = w.facts[i];
    facts.kept = false;
    if (entry.Name == "." || entry.Name == "..") continue;
    const bool unlisted = entry.Name.front() == '.' && !(options_.Filter & sfHide);
    facts.leads_to.reset();
    facts.kept = dir.Facts(entry, unlisted ? wanted_unlisted_ : wanted_, facts.rec, &facts.leads_to);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const TEntryFacts& facts = w.facts[i];
    if (!facts.kept) continue;
    FormatEntry(w.text, facts.rec, prefix, options_.Columns, options_.Filter, utc_offset_);
    // Every directory is queued, whatever the filter let through.
    if (options_.Descend && (facts.rec.Attr & platform::faDirectory)) {
      const std::string_view name = entries[i].Name;
      std::string child;
      child.reserve(prefix.size() + name.size() + 1);
      child.append(prefix).append(name).push_back(platform::kPathSeparator);
      stretch.found.push_back({std::move(child), facts.leads_to, dir.ExactPath(entries[i])});
    }
  }
}

// Reads one directory into job.stretches. A read large enough, when there are
// threads to share it, is cut into chunks for any thread to take on, while
// this one reads on into its other buffer.
void TWalk::ReadDirectory(TJob& job, TWorker& w) {
  TDirectory& dir = w.dir;
  if (!dir.Open(job.dir.prefix, job.dir.expected, job.dir.exact)) return;
  int current = 0;
  bool more = dir.Read(w.batches[current]);
  // The identity after the first read, which saw the directory's own ".".
  const TDirId id = dir.Id();
  if (job.parent == nullptr) {
    if (options_.Descend) above_root_ = dir.Ancestors();
  } else if (IsAncestor(job.parent, id, above_root_)) {
    dir.Close();
    return;
  }
  job.entered = true;
  job.id = id;

  // Lines of reads listed here, since the last chunked read.
  TStretch stretch;
  TOutputText::TMark mark = w.text.End();
  bool in_stretch = false;
  const auto close_stretch = [&] {
    if (!in_stretch) return;
    w.text.PiecesSince(mark, stretch.pieces);
    job.stretches.push_back(std::move(stretch));
    stretch = TStretch{};
    in_stretch = false;
  };
  while (more) {
    const std::size_t count = w.batches[current].Entries().size();
    if (threads_ > 1 && count >= 2 * chunk_entries_) {
      TLock lock(mutex_);
      close_stretch();
      for (std::size_t begin = 0; begin < count; begin += chunk_entries_) {
        job.stretches.emplace_back();
        const std::size_t end = std::min(count, begin + chunk_entries_);
        chunks_.push_back({&job, &w, current, begin, end, job.stretches.size() - 1});
        ++w.open[current];
      }
      if (sleeping_ > 0) wake_.notify_all();
      current = 1 - current;
      if (!WaitFor(w.open[current], lock, w)) return;
    } else {
      if (!in_stretch) {
        mark = w.text.End();
        in_stretch = true;
      }
      ListEntries(dir, w.batches[current].Entries(), job.dir.prefix, stretch, w);
    }
    more = dir.Read(w.batches[current]);
  }
  TLock lock(mutex_);
  close_stretch();
  // The directory stays open until no chunk of it is left.
  WaitFor(w.open[0], lock, w);
  WaitFor(w.open[1], lock, w);
  lock.unlock();
  dir.Close();
}

}  // namespace

std::string TWalkText::Str() const {
  std::string text;
  for (const std::string_view piece : pieces_) text.append(piece);
  return text;
}

TWalkText Walk(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset) {
  return TWalk(options, tuning, utc_offset).Run();
}

}  // namespace kestrum
