#include "listing/walk.h"

#include <algorithm>
#include <atomic>
// std::chrono's clocks and durations come with <condition_variable>: the
// whole of <chrono> does not compile where the literals are code page 932
// (the Windows program), which has no character for its "µs".
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "listing/errors.h"
#include "listing/format_entry.h"
#include "listing/output_text.h"
#include "platform/directory.h"

namespace kestrum {
namespace {

using platform::TDirectory;
using platform::TDirEntry;
using platform::TDirId;
using platform::TNameBatch;
using platform::TWantedFacts;

// How often the writing thread looks whether the readers wait on the file
// system; and the share of their time computing below which they are taken
// to be waiting, so that more of them are worth starting.
constexpr std::chrono::milliseconds kSample{10};
constexpr double kWaitingShare = 0.5;
// Entries whose facts one thread takes at a time while the readers
// outnumber the cores: each costs a round trip, so many small chunks keep
// many of them in flight.
constexpr std::size_t kWaitingChunk = 32;
// Lines taken into the listing that make the writing thread write at once,
// rather than at its next look.
constexpr std::size_t kWriteBytes = std::size_t{1} << 20;

// A directory the walk has entered and found subdirectories in, with the one
// it was found in; kept while a pending directory below it may come back to
// it or still needs its prefix.
struct TVisited {
  TVisited(TDirId visited, std::shared_ptr<TVisited> found_in, std::string its_prefix)
      : id(visited), parent(std::move(found_in)), prefix(std::move(its_prefix)) {}
  TVisited(const TVisited&) = delete;
  TVisited& operator=(const TVisited&) = delete;
  // Lets go of a chain of parents that nothing else holds one by one, not
  // each from its child's destructor: a very deep tree's chain would take
  // as deep a stack. Runs under the walk's lock, or once its threads are gone.
  ~TVisited() {
    std::shared_ptr<TVisited> next = std::move(parent);
    while (next != nullptr && next.use_count() == 1) next = std::move(next->parent);
  }

  const TDirId id;
  std::shared_ptr<TVisited> parent;
  const std::string prefix;
};

// A directory found, by its name, with the identity the facts of its entry
// gave and where it is when its prefix does not say it exactly.
struct TFound {
  std::string name;
  std::optional<TDirId> expected;
  std::string exact;
};

// The lines and the found directories of one read of a directory, or of one
// chunk of a large read.
struct TStretch {
  TOutputText text;
  std::vector<TFound> found;
  std::uint32_t lines = 0;
  bool done = false;  // under the walk's lock
};

// A directory from when a thread takes it on until it has left the listing.
struct TReading {
  std::string prefix;  // put before each of its names
  TDirId id;
  // In entry order, from the first not yet taken into the listing; a stretch
  // never moves while it is there, so chunks point to theirs.
  std::deque<TStretch> stretches;
  // The directory as the parent of those it queued; made with the first.
  std::shared_ptr<TVisited> self;
};

// A directory of the pending list: waiting, being read, or read and waiting
// for its turn to be taken into the listing. Small while it waits, since a
// level of a large tree may hold very many: its name, not its path.
struct TJob {
  TJob(TFound found, std::shared_ptr<TVisited> found_in)
      : parent(std::move(found_in)),
        name(std::move(found.name)),
        expected(found.expected),
        exact(found.exact.empty() ? nullptr : std::make_unique<std::string>(std::move(found.exact))) {}
  std::shared_ptr<TVisited> parent;  // none for the root
  std::string name;                        // the root's: its whole prefix
  std::optional<TDirId> expected;
  std::unique_ptr<std::string> exact;
  std::unique_ptr<TReading> reading;  // from when a thread takes it on
  bool done = false;                  // read to its end, or skipped

  // The prefix of its lines: the parent's, its name and the separator.
  std::string Prefix() const {
    if (parent == nullptr) return name;
    std::string prefix;
    prefix.reserve(parent->prefix.size() + name.size() + 1);
    prefix.append(parent->prefix).append(name).push_back(platform::kPathSeparator);
    return prefix;
  }
};

// The facts of one entry, read ahead of its line.
struct TEntryFacts {
  platform::TSearchRec rec;
  platform::TLeadsTo leads_to;
  bool kept = false;  // false: it vanished before its facts were read
};

// One reading thread's directory and buffers.
struct TWorker {
  explicit TWorker(std::size_t read_bytes) : batches{TNameBatch(read_bytes), TNameBatch(read_bytes)} {}
  TDirectory dir;
  TNameBatch batches[2];
  std::size_t open[2] = {0, 0};  // chunks of each batch not yet done; under the walk's lock
  // Room for the facts of the entries being listed, and the order they are read in.
  std::vector<TEntryFacts> facts;
  std::vector<std::uint32_t> order;
};

// A stretch of a large read whose facts and lines any thread may take on.
// Its reader keeps the directory open and the batch unchanged until it is done.
struct TChunk {
  const TJob* job;
  TWorker* reader;
  int batch;
  std::size_t begin;
  std::size_t end;
  TStretch* stretch;
};

// Whether `id` contains the directory `from` that it was found in: one of
// the walked directories that lead to it, or one that holds the root on disk.
bool IsAncestor(const TVisited* from, const TDirId& id, const std::vector<TDirId>& above_root) {
  for (const TVisited* v = from; v != nullptr; v = v->parent.get()) {
    if (v->id == id) return true;
  }
  return std::find(above_root.begin(), above_root.end(), id) != above_root.end();
}

// The calling thread writes; reading threads read the pending directories.
class TWalk {
 public:
  TWalk(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset,
        const TWalkSink& sink, TListingProgress* progress);
  void Run();

 private:
  using TLock = std::unique_lock<std::mutex>;

  bool StartWorker();
  void Guarded(TWorker& w);
  void Work(TWorker& w);
  void ReadDirectory(TJob& job, TWorker& w, TLock& lock);
  void ListEntries(const TDirectory& dir, std::span<const TDirEntry> entries, const std::string& prefix,
                   TStretch& stretch, TWorker& w) const;
  void RunChunk(TLock& lock, TWorker& w);
  bool WaitFor(const std::size_t& open, TLock& lock, TWorker& w);
  bool WaitForRoom(const TJob& job, TLock& lock, TWorker& w);
  bool MayStart() const;
  void Sleep(TLock& lock);
  void Done(TStretch& stretch);
  void Commit();
  void Fail(std::exception_ptr error);
  void WriteReady(TLock& lock);
  void Grow();
  std::size_t ChunkEntries() const;

  const TListingOptions& options_;
  const std::int64_t utc_offset_;
  const TWalkSink& sink_;
  TListingProgress* const progress_;
  const TDirectoryHook hook_;
  const unsigned start_threads_;
  const unsigned max_threads_;
  const unsigned cores_;
  const std::size_t read_bytes_;
  const std::size_t chunk_entries_;
  const std::size_t held_limit_;
  // Facts for an entry that may be listed, and for one that its name keeps out.
  TWantedFacts wanted_;
  TWantedFacts wanted_unlisted_;
  // Written by the root's reader before any other directory is queued.
  std::vector<TDirId> above_root_;

  std::mutex mutex_;
  std::condition_variable wake_;         // reading threads
  std::condition_variable writer_wake_;  // the writing thread
  // Everything below is guarded by mutex_.
  std::deque<TJob> jobs_;     // the pending list, from the first not yet taken into the listing
  std::size_t next_job_ = 0;  // the first of jobs_ not yet being read
  std::deque<TChunk> chunks_;
  std::vector<TOutputText> ready_;  // taken into the listing, not yet written
  std::size_t ready_bytes_ = 0;     // their length
  std::size_t unwritten_ = 0;       // the memory of ready_ and of the texts being written
  std::size_t held_ = 0;            // that, and the memory of done stretches not yet taken
  std::vector<std::unique_ptr<TWorker>> workers_;
  std::vector<std::thread> threads_;
  unsigned reading_threads_ = 0;
  unsigned sleeping_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
  std::uint64_t listed_ = 0;  // lines taken into the listing
  // stop_, for the reading threads' loops over entries, which take no lock.
  std::atomic<bool> stopping_{false};
  // The writing thread's own: when it last looked at the readers.
  std::chrono::steady_clock::time_point sampled_at_;
  double sampled_cpu_ = 0;
};

TWalk::TWalk(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset,
             const TWalkSink& sink, TListingProgress* progress)
    : options_(options),
      utc_offset_(utc_offset),
      sink_(sink),
      progress_(progress),
      hook_(DirectoryHook()),
      start_threads_(std::max(tuning.Threads != 0 ? tuning.Threads : platform::ReadingThreads(), 1u)),
      max_threads_(std::max(tuning.MaxThreads != 0 ? tuning.MaxThreads : kMaxReadingThreads, start_threads_)),
      cores_(platform::UsableCores()),
      read_bytes_(tuning.ReadBytes),
      chunk_entries_(std::max<std::size_t>(tuning.ChunkEntries, 1)),
      held_limit_(tuning.HeldBytes) {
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
  threads_.reserve(max_threads_);
}

// The writing thread: writes what the readers took into the listing, and
// starts more readers while those there wait on the file system.
void TWalk::Run() {
  TLock lock(mutex_);
  jobs_.emplace_back(TFound{options_.RootPrefix, std::nullopt, {}}, nullptr);
  for (unsigned i = 0; i < start_threads_; ++i) {
    if (!StartWorker()) break;
  }
  // Fewer threads only make the walk wait longer; none cannot walk at all.
  if (workers_.empty()) throw std::bad_alloc();
  sampled_at_ = std::chrono::steady_clock::now();
  sampled_cpu_ = platform::ProcessCpuSeconds();
  while (!stop_) {
    if (progress_ != nullptr && progress_->StopAsked()) {
      Fail(std::make_exception_ptr(EStopped()));
      break;
    }
    if (!ready_.empty()) {
      WriteReady(lock);
      continue;
    }
    if (jobs_.empty()) break;
    writer_wake_.wait_for(lock, kSample);
    Grow();
  }
  lock.unlock();
  for (std::thread& t : threads_) t.join();
  if (error_) std::rethrow_exception(error_);
}

// Under the lock: one more reading thread; false when none can be started.
bool TWalk::StartWorker() {
  try {
    auto w = std::make_unique<TWorker>(read_bytes_);
    threads_.emplace_back([this, worker = w.get()] { Guarded(*worker); });
    workers_.push_back(std::move(w));
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  ++reading_threads_;
  return true;
}

// Under the lock: hands what is ready to the sink, outside the lock, and
// frees it.
void TWalk::WriteReady(TLock& lock) {
  std::vector<TOutputText> texts;
  texts.swap(ready_);
  ready_bytes_ = 0;
  lock.unlock();
  std::exception_ptr error;
  std::size_t freed = 0;
  try {
    std::vector<std::string_view> pieces;
    pieces.reserve(texts.size());
    for (const TOutputText& text : texts) {
      pieces.push_back(text.View());
      freed += text.capacity();
    }
    sink_(pieces);
  } catch (...) {
    error = std::current_exception();
  }
  texts.clear();
  lock.lock();
  held_ -= freed;
  unwritten_ -= freed;
  if (error) Fail(error);
  // Readers held back by the limit may read on.
  if (sleeping_ > 0) wake_.notify_all();
}

// Under the lock: more readers when, since the last look, every reader was
// busy, directories or chunks waited for one, and the process computed for
// a small share of the readers' time: they wait on the file system.
void TWalk::Grow() {
  const auto now = std::chrono::steady_clock::now();
  if (now - sampled_at_ < kSample) return;
  const double cpu = platform::ProcessCpuSeconds();
  const double wall = std::chrono::duration<double>(now - sampled_at_).count();
  const double computed = cpu - sampled_cpu_;
  sampled_at_ = now;
  sampled_cpu_ = cpu;
  const unsigned n = reading_threads_;
  if (n >= max_threads_ || sleeping_ > 0) return;
  const bool work_waits = !chunks_.empty() || (next_job_ < jobs_.size() && MayStart());
  if (!work_waits || computed > kWaitingShare * wall * std::min(n, cores_)) return;
  const unsigned more = std::min(n, max_threads_ - n);
  for (unsigned i = 0; i < more; ++i) {
    if (!StartWorker()) break;
  }
}

// Under the lock: whether the next pending directory may be started. Only
// while the writer keeps up; and, unless it is the front of the listing,
// only while the lines held leave room.
bool TWalk::MayStart() const {
  return unwritten_ <= held_limit_ && (next_job_ == 0 || held_ <= held_limit_);
}

std::size_t TWalk::ChunkEntries() const {
  return reading_threads_ > cores_ ? std::min(chunk_entries_, kWaitingChunk) : chunk_entries_;
}

void TWalk::Fail(std::exception_ptr error) {
  if (!error_) error_ = std::move(error);
  stop_ = true;
  stopping_.store(true, std::memory_order_relaxed);
  // Chunks not yet taken never will be: their readers stop waiting for them.
  for (const TChunk& c : chunks_) --c.reader->open[c.batch];
  chunks_.clear();
  wake_.notify_all();
  writer_wake_.notify_all();
}

void TWalk::Guarded(TWorker& w) {
  try {
    Work(w);
  } catch (...) {
    const TLock lock(mutex_);
    Fail(std::current_exception());
  }
}

void TWalk::Sleep(TLock& lock) {
  ++sleeping_;
  wake_.wait(lock);
  --sleeping_;
}

// Chunks first, since their readers wait for them; then the next pending
// directory where MayStart; else sleep until either comes or every
// directory is listed.
void TWalk::Work(TWorker& w) {
  TLock lock(mutex_);
  while (!stop_) {
    if (!chunks_.empty()) {
      RunChunk(lock, w);
    } else if (next_job_ < jobs_.size() && MayStart()) {
      TJob& job = jobs_[next_job_++];
      job.reading = std::make_unique<TReading>();
      job.reading->prefix = job.Prefix();
      lock.unlock();
      // The progress's own lock, not the walk's, guards what it shows.
      if (progress_ != nullptr) progress_->SetDirectory(job.reading->prefix);
      if (hook_) hook_(job.reading->prefix);
      ReadDirectory(job, w, lock);
      job.done = true;
      Commit();
    } else if (jobs_.empty()) {
      break;
    } else {
      Sleep(lock);
    }
  }
}

// Under the lock: `stretch` is listed; the listing may take it.
void TWalk::Done(TStretch& stretch) {
  stretch.done = true;
  held_ += stretch.text.capacity();
  Commit();
}

// Takes the done stretches at the front of the pending list into the
// listing, in order: their lines go to the writer, their subdirectories to
// the list's end; a directory leaves the list once read and taken whole.
void TWalk::Commit() {
  // A stopped walk keeps every directory until its threads are gone.
  if (stop_) return;
  bool moved = false;
  while (!jobs_.empty()) {
    TJob& job = jobs_.front();
    if (job.reading) {
      TReading& reading = *job.reading;
      while (!reading.stretches.empty() && reading.stretches.front().done) {
        TStretch& stretch = reading.stretches.front();
        listed_ += stretch.lines;
        if (stretch.text.size() != 0) {
          ready_bytes_ += stretch.text.size();
          unwritten_ += stretch.text.capacity();
          ready_.push_back(std::move(stretch.text));
        } else {
          held_ -= stretch.text.capacity();
        }
        for (TFound& found : stretch.found) {
          if (!reading.self) {
            reading.self = std::make_shared<TVisited>(reading.id, job.parent, reading.prefix);
          }
          jobs_.emplace_back(std::move(found), reading.self);
        }
        reading.stretches.pop_front();
        moved = true;
      }
    }
    if (!job.done || (job.reading && !job.reading->stretches.empty())) break;
    jobs_.pop_front();
    --next_job_;
    moved = true;
  }
  if (moved && progress_ != nullptr) progress_->SetEntries(listed_);
  if (ready_bytes_ >= kWriteBytes || held_ > held_limit_ || jobs_.empty()) writer_wake_.notify_one();
  // Sleepers may have a new front, new directories, or the end of the walk.
  if (moved && sleeping_ > 0) wake_.notify_all();
}

void TWalk::RunChunk(TLock& lock, TWorker& w) {
  const TChunk c = chunks_.front();
  chunks_.pop_front();
  lock.unlock();
  std::exception_ptr error;
  try {
    const std::span<const TDirEntry> entries = c.reader->batches[c.batch].Entries();
    ListEntries(c.reader->dir, entries.subspan(c.begin, c.end - c.begin), c.job->reading->prefix, *c.stretch, w);
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  // Done either way, so that its reader stops waiting.
  --c.reader->open[c.batch];
  if (error) {
    Fail(error);
  } else {
    Done(*c.stretch);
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
      Sleep(lock);
    }
  }
  return !stop_;
}

// Until the writer keeps up and, unless `job` is the front of the listing,
// the lines held leave room, takes on chunks or sleeps; false when the walk
// stops. The writer never waits for the readers, so the front always moves.
bool TWalk::WaitForRoom(const TJob& job, TLock& lock, TWorker& w) {
  while (!stop_ && (unwritten_ > held_limit_ || (&jobs_.front() != &job && held_ > held_limit_))) {
    if (!chunks_.empty()) {
      RunChunk(lock, w);
    } else {
      Sleep(lock);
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
    // A stopped walk's lines are never written: no more calls for them.
    if (stopping_.load(std::memory_order_relaxed)) continue;
    if (entry.Name == "." || entry.Name == "..") continue;
    const bool unlisted = entry.Name.front() == '.' && !(options_.Filter & sfHide);
    facts.leads_to = {};
    facts.kept = dir.Facts(entry, unlisted ? wanted_unlisted_ : wanted_, facts.rec, &facts.leads_to);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const TEntryFacts& facts = w.facts[i];
    if (!facts.kept) continue;
    if (FormatEntry(stretch.text, facts.rec, prefix, options_.Columns, options_.Filter, utc_offset_)) ++stretch.lines;
    // Every directory is queued, whatever the filter let through.
    if (options_.Descend && (facts.rec.Attr & platform::faDirectory)) {
      stretch.found.push_back({std::string(entries[i].Name), facts.leads_to.id, dir.ExactPath(entries[i])});
    }
  }
}

// Reads one directory into job.reading's stretches, a stretch a read. A read
// large enough, when there are threads to share it, is cut into chunks for
// any thread to take on, while this one reads on into its other buffer. A
// directory that is not the front of the listing reads on only while the
// lines held leave room, and none while the writer lags. Called without the
// lock; returns with it.
void TWalk::ReadDirectory(TJob& job, TWorker& w, TLock& lock) {
  TDirectory& dir = w.dir;
  const std::string& prefix = job.reading->prefix;
  if (!dir.Open(prefix, job.expected, job.exact ? std::string_view(*job.exact) : std::string_view())) {
    // A directory that cannot be read is skipped; one that the system has
    // no means left to read fails the run rather than lose its entries.
    if (dir.ShortOfResources()) throw EShortOfResources(prefix);
    lock.lock();
    return;
  }
  int current = 0;
  bool more = dir.Read(w.batches[current]);
  // The identity after the first read, which saw the directory's own ".".
  const TDirId id = dir.Id();
  if (job.parent == nullptr) {
    (void)above_root_;
  } else if (IsAncestor(job.parent.get(), id, above_root_)) {
    dir.Close();
    lock.lock();
    return;
  }
  job.reading->id = id;

  // The lines of the last read listed here, taken into the job with the next
  // lock, so that a small directory takes the lock once more only.
  TStretch listed;
  bool have_listed = false;
  while (more) {
    const std::size_t count = w.batches[current].Entries().size();
    lock.lock();
    if (stop_) return;
    if (have_listed) {
      Done(job.reading->stretches.emplace_back(std::move(listed)));
      listed = TStretch{};
      have_listed = false;
      if (!WaitForRoom(job, lock, w)) return;
    }
    const std::size_t chunk = ChunkEntries();
    if (reading_threads_ > 1 && count >= 2 * chunk) {
      for (std::size_t begin = 0; begin < count; begin += chunk) {
        TStretch& stretch = job.reading->stretches.emplace_back();
        chunks_.push_back({&job, &w, current, begin, std::min(count, begin + chunk), &stretch});
        ++w.open[current];
      }
      if (sleeping_ > 0) wake_.notify_all();
      current = 1 - current;
      if (!WaitFor(w.open[current], lock, w) || !WaitForRoom(job, lock, w)) return;
      lock.unlock();
    } else {
      lock.unlock();
      ListEntries(dir, w.batches[current].Entries(), prefix, listed, w);
      have_listed = true;
    }
    more = dir.Read(w.batches[current]);
  }
  lock.lock();
  if (have_listed) Done(job.reading->stretches.emplace_back(std::move(listed)));
  // The directory stays open until no chunk of it is left.
  WaitFor(w.open[0], lock, w);
  WaitFor(w.open[1], lock, w);
  lock.unlock();
  dir.Close();
  lock.lock();
}

}  // namespace

void Walk(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset,
          const TWalkSink& sink, TListingProgress* progress) {
  TWalk(options, tuning, utc_offset, sink, progress).Run();
}

}  // namespace kestrum
