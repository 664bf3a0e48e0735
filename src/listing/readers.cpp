#include "listing/readers.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "listing/errors.h"
#include "listing/format_entry.h"
#include "listing/spin.h"

namespace kestrum {
namespace {

using platform::TDirectory;
using platform::TDirEntry;
using platform::TNameBatch;
using platform::TWantedFacts;
using TClock = std::chrono::steady_clock;

// How often the readers' time is looked at, the share of it spent waiting
// on the file system above which more readers are worth starting, and how
// many looks in a row must find it so: a short wait is as often a lock's or
// a thread's start as the file system's.
constexpr std::chrono::milliseconds kSample{10};
constexpr double kWaitingShare = 0.5;
constexpr unsigned kWaitingLooks = 3;
// How long a reader added while the file system was slow waits for work
// before it ends.
constexpr std::chrono::milliseconds kIdleEnd{100};
// Entries whose facts one reader takes at a time while the readers
// outnumber the cores: each costs a round trip, so many small chunks keep
// many of them in flight.
constexpr std::size_t kWaitingChunk = 32;
// Handles the directories read may keep for those found in them, well
// within the descriptors a process has; past it, directories open by path.
constexpr unsigned kMostKept = 256;
// A prefix that long makes a stretch's room be reserved for all its lines at once.
constexpr std::size_t kLongPrefix = 4096;

std::uint64_t Nanoseconds(double seconds) { return seconds > 0 ? static_cast<std::uint64_t>(seconds * 1e9) : 0; }

// The facts of one entry, read ahead of its line.
struct TEntryFacts {
  platform::TSearchRec rec;
  platform::TLeadsTo leads_to;
  bool kept = false;  // false: it vanished before its facts were read
};

// Whether a read holds an entry that may lead to a directory.
bool MayHoldDirectories(std::span<const TDirEntry> entries) {
  return std::any_of(entries.begin(), entries.end(), [](const TDirEntry& e) {
    return e.Kind == platform::TEntryKind::kDirectory || e.Kind == platform::TEntryKind::kLink ||
           e.Kind == platform::TEntryKind::kUnknown;
  });
}

}  // namespace

// One reader's thread, directory, buffers and clock.
struct TReaders::TWorker {
  explicit TWorker(std::size_t read_bytes) : batches{TNameBatch(read_bytes), TNameBatch(read_bytes)} {}

  // Adds this thread's time since its last look to the readers' counts, at
  // most every kSample: busy (but for `idle`), and of that neither on a core
  // nor waiting for one.
  void Look(TReaders& readers, bool now = false) {
    const TClock::time_point t = TClock::now();
    if (!now && t - looked_at < kSample) return;
    const platform::TThreadTimes times = platform::ThisThreadTimes();
    const double wall = std::chrono::duration<double>(t - looked_at).count() - idle;
    const double blocked = wall - (times.cpu - cpu) - (times.runnable - runnable);
    readers.busy_ns_.fetch_add(Nanoseconds(wall), std::memory_order_relaxed);
    readers.blocked_ns_.fetch_add(Nanoseconds(blocked), std::memory_order_relaxed);
    looked_at = t;
    cpu = times.cpu;
    runnable = times.runnable;
    idle = 0;
  }

  std::thread thread;
  bool ended = true;  // guarded by the readers' lock
  TDirectory dir;
  TNameBatch batches[2];
  std::size_t open[2] = {0, 0};  // chunks of each batch not yet done; guarded by the readers' lock
  // Room for the facts of the entries being listed, and the order they are read in.
  std::vector<TEntryFacts> facts;
  std::vector<std::uint32_t> order;
  // The thread's clock at its last look, and the time it waited for work since.
  TClock::time_point looked_at;
  double cpu = 0;
  double runnable = 0;
  double idle = 0;
};

TReaders::TReaders(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset,
                   const platform::TListedTree& tree, THandOver& hand_over, TListingProgress* progress,
                   std::atomic<unsigned>& kept)
    : options_(options),
      utc_offset_(utc_offset),
      tree_(tree),
      hand_over_(hand_over),
      progress_(progress),
      hook_(DirectoryHook()),
      start_threads_(std::max(tuning.Threads != 0 ? tuning.Threads : platform::ReadingThreads(), 1u)),
      max_threads_(std::max(tuning.MaxThreads != 0 ? tuning.MaxThreads : kMaxReadingThreads, start_threads_)),
      cores_(platform::UsableCores()),
      read_bytes_(tuning.ReadBytes),
      chunk_entries_(std::max<std::size_t>(tuning.ChunkEntries, 1)),
      kept_(kept),
      spin_(cores_ > 1) {
  // What FormatEntry looks at: the columns, and the kinds the filter keeps out.
  constexpr TSearchFilter kKindsOfFacts = sfSystem | sfDir | sfReadOnly;
  const TSearchFilter left_out = static_cast<TSearchFilter>(~options.Filter & kKindsOfFacts);
  if ((options.Columns & (ocTime | ocSize | ocAttr)) || (left_out & sfReadOnly)) {
    wanted_ = TWantedFacts::kAll;
  } else if (options.Descend || left_out) {
    wanted_ = TWantedFacts::kKind;
  } else {
    wanted_ = TWantedFacts::kName;
  }
  // Descending needs to know which entries are directories, listed or not.
  wanted_unlisted_ = options.Descend ? TWantedFacts::kKind : TWantedFacts::kName;
  // Room made once, so that starting a thread never fails half-way.
  workers_.reserve(max_threads_);
  tended_at_ = TClock::now();
}

TReaders::~TReaders() {
  Stop();
  for (const std::unique_ptr<TWorker>& w : workers_) {
    if (w->thread.joinable()) w->thread.join();
  }
}

bool TReaders::Start() {
  for (unsigned i = 0; i < start_threads_; ++i) {
    if (!StartOne()) break;
  }
  return running_.load(std::memory_order_relaxed) > 0;
}

// One more reader, in the place of one that ended where there is one; false
// when none can be started.
bool TReaders::StartOne() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (stop_) return false;
  try {
    TWorker* w = nullptr;
    for (const std::unique_ptr<TWorker>& each : workers_) {
      if (each->ended) {
        w = each.get();
        break;
      }
    }
    if (w == nullptr) {
      if (workers_.size() == max_threads_) return false;
      w = workers_.emplace_back(std::make_unique<TWorker>(read_bytes_)).get();
    }
    if (w->thread.joinable()) w->thread.join();
    // A new thread's own times start at 0.
    w->looked_at = TClock::now();
    w->cpu = 0;
    w->runnable = 0;
    w->idle = 0;
    w->ended = false;
    try {
      w->thread = std::thread([this, w] { Run(*w); });
    } catch (...) {
      w->ended = true;
      throw;
    }
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  running_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void TReaders::Read(TReadJob& job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(&job);
    work_.store(jobs_.size() + chunks_.size(), std::memory_order_seq_cst);
  }
  // A reader still looking takes it, or sees it under the lock before it sleeps.
  if (looking_.load(std::memory_order_seq_cst) == 0) wake_.notify_one();
}

std::size_t TReaders::Waiting() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.size();
}

void TReaders::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    // Chunks not yet begun never will be: their readers stop waiting for them.
    for (const TChunk& c : chunks_) --c.reader->open[c.batch];
    chunks_.clear();
    jobs_.clear();
    work_.store(0, std::memory_order_relaxed);
  }
  wake_.notify_all();
}

void TReaders::Tend() {
  const TClock::time_point now = TClock::now();
  if (now - tended_at_ < kSample) return;
  tended_at_ = now;
  const auto busy = static_cast<double>(busy_ns_.exchange(0, std::memory_order_relaxed));
  const auto blocked = static_cast<double>(blocked_ns_.exchange(0, std::memory_order_relaxed));
  unsigned more = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const unsigned n = running_.load(std::memory_order_relaxed);
    const bool waiting = !stop_ && n < max_threads_ && idle_ == 0 && !(chunks_.empty() && jobs_.empty()) &&
                         busy > 0 && blocked >= kWaitingShare * busy;
    waiting_looks_ = waiting ? waiting_looks_ + 1 : 0;
    if (waiting_looks_ < kWaitingLooks) return;
    waiting_looks_ = 0;
    more = std::min(n, max_threads_ - n);
  }
  for (unsigned i = 0; i < more; ++i) {
    if (!StartOne()) break;
  }
}

bool TReaders::ShortOfWork() const {
  return work_.load(std::memory_order_relaxed) < running_.load(std::memory_order_relaxed);
}

std::size_t TReaders::ChunkEntries() const {
  return running_.load(std::memory_order_relaxed) > cores_ ? std::min(chunk_entries_, kWaitingChunk) : chunk_entries_;
}

// Chunks first, since their readers wait for them; then directories. A
// reader beyond the first ones ends when it has waited kIdleEnd for work.
void TReaders::Run(TWorker& w) {
  bool counted = true;  // still counted among the running
  try {
    while (true) {
      std::optional<TChunk> chunk;
      TReadJob* job = nullptr;
      const TClock::time_point waited_from = TClock::now();
      if (spin_) {
        looking_.fetch_add(1, std::memory_order_seq_cst);
        SpinUntil([&] { return work_.load(std::memory_order_seq_cst) != 0; });
        looking_.fetch_sub(1, std::memory_order_seq_cst);
      }
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ++idle_;
        const bool has_work =
            wake_.wait_for(lock, kIdleEnd, [&] { return stop_ || !chunks_.empty() || !jobs_.empty(); });
        --idle_;
        w.idle += std::chrono::duration<double>(TClock::now() - waited_from).count();
        if (stop_) break;
        if (!has_work) {
          if (running_.load(std::memory_order_relaxed) <= start_threads_) continue;
          // Decided under the lock, so that no two leave where one may.
          running_.fetch_sub(1, std::memory_order_relaxed);
          counted = false;
          break;
        }
        if (!chunks_.empty()) {
          chunk = chunks_.front();
          chunks_.pop_front();
        } else {
          job = jobs_.front();
          jobs_.pop_front();
        }
        work_.store(jobs_.size() + chunks_.size(), std::memory_order_relaxed);
      }
      if (chunk) {
        RunChunk(*chunk, w);
      } else {
        ReadDirectory(w, *job);
      }
      w.Look(*this);
    }
  } catch (...) {
    hand_over_.Fail(std::current_exception());
    Stop();
  }
  w.Look(*this, true);
  const std::lock_guard<std::mutex> lock(mutex_);
  if (counted) running_.fetch_sub(1, std::memory_order_relaxed);
  w.ended = true;
}

// Lists a chunk into a stretch of its own and hands it on; its reader stops
// waiting for it either way.
void TReaders::RunChunk(const TChunk& c, TWorker& w) {
  std::exception_ptr error;
  try {
    const std::span<const TDirEntry> entries = c.reader->batches[c.batch].Entries();
    TStretch stretch;
    ListEntries(c.reader->dir, entries.subspan(c.begin, c.end - c.begin), *c.job->opened, stretch, w);
    hand_over_.Post(*c.job, c.index, std::move(stretch), ShortOfWork());
  } catch (...) {
    error = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    --c.reader->open[c.batch];
  }
  wake_.notify_all();
  if (error) std::rethrow_exception(error);
}

// The hand-over's wait for room, counted as time with nothing to do: it
// waits for the writer, which more readers would not help.
bool TReaders::WaitForRoom(TWorker& w, const TReadJob& job) {
  const TClock::time_point waited_from = TClock::now();
  const bool room = hand_over_.WaitForRoom(job);
  w.idle += std::chrono::duration<double>(TClock::now() - waited_from).count();
  return room;
}

// Until no chunk of `batch` is left, lists chunks or waits; false when the
// readers stop. Chunks already begun are waited for even then: they still
// use the batch and the directory.
bool TReaders::WaitForChunks(TWorker& w, int batch) {
  while (true) {
    std::optional<TChunk> chunk;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      const TClock::time_point waited_from = TClock::now();
      wake_.wait(lock, [&] { return w.open[batch] == 0 || !chunks_.empty(); });
      w.idle += std::chrono::duration<double>(TClock::now() - waited_from).count();
      if (w.open[batch] == 0) return !stop_;
      chunk = chunks_.front();
      chunks_.pop_front();
      work_.store(jobs_.size() + chunks_.size(), std::memory_order_relaxed);
    }
    RunChunk(*chunk, w);
  }
}

// Reads one directory, a stretch a read. A read large enough, when there are
// readers to share it, is cut into chunks for any reader to list, while this
// one reads on into its other buffer. A directory that is not the front of
// the listing reads on only while the lines held leave room.
void TReaders::ReadDirectory(TWorker& w, TReadJob& job) {
  std::string prefix;
  if (job.parent) {
    const std::string& above = job.parent->Prefix();
    prefix.reserve(above.size() + job.name.size() + 1);
    prefix.append(above).append(job.name).push_back(platform::kPathSeparator);
  } else {
    prefix = job.name;
  }
  // The progress's own lock guards what it shows.
  if (progress_ != nullptr) progress_->SetDirectory(prefix);
  if (hook_) hook_(prefix);
  // No directory but the front of the listing begins while the lines held
  // leave no room.
  if (!WaitForRoom(w, job)) return;
  TDirectory& dir = w.dir;
  const bool opened = job.parent ? dir.Open(prefix, job.parent->Handle(), job.name, job.expected, job.exact)
                                 : dir.Open(prefix, job.expected, job.exact);
  // A prefix is quoted where its parent's is or its name makes it so.
  const bool quoted = job.parent ? job.parent->PrefixQuoted() || NeedsQuotes(job.name) : NeedsQuotes(prefix);
  const bool root = job.parent == nullptr;
  if (job.parent) {
    job.parent->Let();
    job.parent.reset();
  }
  if (!opened) {
    // The root fails the run; another directory is skipped where it is not
    // the user's to read or is gone.
    FailIfLost(dir.Error(), prefix, root);
    hand_over_.Finish(job, 0);
    return;
  }
  int current = 0;
  bool more = dir.Read(w.batches[current]);
  // The identity after the first read, which saw the directory's own ".".
  job.id = dir.Id();
  job.opened = std::make_shared<TParentDir>(std::move(prefix), quoted, &kept_);
  const TParentDir& read = *job.opened;
  bool shared = !options_.Descend;
  std::size_t index = 0;
  // The last stretch listed here, handed on with what comes after it: with
  // the end of the read where that comes next.
  std::optional<TStretch> listed;
  while (more && (index == 0 || WaitForRoom(w, job))) {
    const std::span<const TDirEntry> entries = w.batches[current].Entries();
    // Kept open for the directories found in it, before any is handed on.
    if (!shared && MayHoldDirectories(entries)) {
      shared = true;
      if (kept_.load(std::memory_order_relaxed) < kMostKept) job.opened->Keep(dir.Share());
    }
    if (listed) hand_over_.Post(job, index - 1, *std::exchange(listed, std::nullopt), ShortOfWork());
    const std::size_t chunk = ChunkEntries();
    if (running_.load(std::memory_order_relaxed) > 1 && entries.size() >= 2 * chunk) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) break;
        for (std::size_t begin = 0; begin < entries.size(); begin += chunk) {
          chunks_.push_back({&job, &w, current, begin, std::min(entries.size(), begin + chunk), index++});
          ++w.open[current];
        }
        work_.store(jobs_.size() + chunks_.size(), std::memory_order_relaxed);
      }
      wake_.notify_all();
      current = 1 - current;
      if (!WaitForChunks(w, current)) break;
    } else {
      ListEntries(dir, entries, read, listed.emplace(), w);
      ++index;
    }
    if (hand_over_.Stopped()) break;
    more = dir.Read(w.batches[current]);
  }
  // The directory stays open until no chunk of it is left.
  WaitForChunks(w, 0);
  WaitForChunks(w, 1);
  // A read that failed part-way loses the rest of the entries.
  const int error = dir.Error();
  dir.Close();
  FailIfLost(error, read.Prefix(), false);
  hand_over_.Finish(job, index, std::move(listed), ShortOfWork());
}

// Throws the failure of the run that `error`, for the directory `prefix`,
// means: every failure of the root (`root`), and of any other directory one
// that says its entries are there but cannot be had now.
void TReaders::FailIfLost(int error, const std::string& prefix, bool root) {
  const platform::TReadFailure failure = platform::FailureOf(error);
  if (failure == platform::TReadFailure::kShortOfResources) throw EShortOfResources(prefix);
  if (failure == platform::TReadFailure::kFail || (root && failure != platform::TReadFailure::kNone)) {
    throw EDirectoryUnreadable(prefix, platform::ReasonOf(error));
  }
}

// The facts first, in inode order, then the lines in entry order.
void TReaders::ListEntries(const TDirectory& dir, std::span<const TDirEntry> entries, const TParentDir& in,
                           TStretch& stretch, TWorker& w) {
  const auto count = static_cast<std::uint32_t>(entries.size());
  w.facts.resize(count);
  w.order.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) w.order[i] = i;
  if (wanted_ != TWantedFacts::kName) {
    std::sort(w.order.begin(), w.order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return entries[a].Inode < entries[b].Inode; });
  }
  const bool full_paths = (options_.Columns & ocAbs) != 0;
  const TLinePrefix line_prefix(full_paths ? std::string_view(in.Prefix()) : std::string_view(),
                                full_paths && in.PrefixQuoted());
  // A long prefix goes into every line: room for them all at once, not
  // grown (and copied) line by line.
  if (full_paths && in.Prefix().size() > kLongPrefix) stretch.text.Reserve(count * (in.Prefix().size() + 64));
  std::uint32_t looked = 0;
  for (const std::uint32_t i : w.order) {
    const TDirEntry& entry = entries[i];
    TEntryFacts& facts = w.facts[i];
    facts.kept = false;
    // A stopped walk's lines are never written: no more calls for them.
    if (hand_over_.Stopped()) continue;
    if (entry.Name == "." || entry.Name == "..") continue;
    const bool unlisted = entry.Name.front() == '.' && !(options_.Filter & sfHide);
    facts.leads_to = {};
    int error = 0;
    facts.kept = dir.Facts(entry, unlisted ? wanted_unlisted_ : wanted_, facts.rec, &facts.leads_to, &error);
    // Facts that the file system could not give fail the run (a server gone).
    if (error != 0) FailIfLost(error, in.Prefix(), false);
    if (++looked % 64 == 0) w.Look(*this);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const TEntryFacts& facts = w.facts[i];
    if (!facts.kept) continue;
    if (FormatEntry(stretch.text, facts.rec, line_prefix, options_.Columns, options_.Filter, utc_offset_)) {
      ++stretch.lines;
    }
    // Every directory is queued, whatever the filter let through.
    if (options_.Descend && (facts.rec.Attr & platform::faDirectory)) {
      const TDirEntry& entry = entries[i];
      const platform::TWithin within =
          facts.leads_to.link ? dir.Where(entry, tree_) : platform::TWithin::kInside;
      stretch.found.push_back(
          {std::string(entry.Name), facts.leads_to.id, facts.leads_to.link, within, dir.ExactPath(entry)});
    }
  }
}

}  // namespace kestrum
