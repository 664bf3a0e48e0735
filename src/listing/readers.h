// The threads that read directories: each opens a directory, reads its names
// and the facts of its entries, and hands on its lines and the directories
// found in it a stretch at a time, knowing nothing of the listing's order.
#pragma once

#include <atomic>
// std::chrono's clocks come with <condition_variable>: the whole of <chrono>
// does not compile where the literals are code page 932.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "listing/directory_hook.h"
#include "listing/hand_over.h"
#include "listing/options.h"
#include "listing/progress.h"
#include "listing/read_job.h"
#include "platform/directory.h"

namespace kestrum {

// Every member is the writing thread's; the readers' own threads work behind
// them. A large read is cut into chunks that any reader may list while its
// reader reads on; chunks go before directories. Readers are added while
// every one is busy, work waits, and they spend most of their time waiting
// on the file system (not computing, nor waiting for a core); those added
// end when they have nothing to do.
class TReaders {
 public:
  // `kept` counts the handles that the directories read keep for those found
  // in them; it outlives every TParentDir they make.
  TReaders(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset,
           const platform::TListedTree& tree, THandOver& hand_over, TListingProgress* progress,
           std::atomic<unsigned>& kept);
  TReaders(const TReaders&) = delete;
  TReaders& operator=(const TReaders&) = delete;
  // Stops the readers and waits for them.
  ~TReaders();

  // Starts the first readers; false when not even one could be started.
  bool Start();
  // Hands `job` to the first reader free; it lives until its read is over.
  void Read(TReadJob& job);
  // Directories handed over that no reader has begun yet.
  std::size_t Waiting();
  // Adds readers where they wait on the file system; looks at most every
  // kSample.
  void Tend();
  // No reader begins anything more; those reading stop soon.
  void Stop();
  // Whether the readers may soon have nothing to do: fewer directories and
  // chunks wait than there are readers.
  bool ShortOfWork() const;

 private:
  struct TWorker;
  // A stretch of a large read whose facts and lines any reader may list. Its
  // reader keeps the directory open and the batch unchanged until it is done.
  struct TChunk {
    TReadJob* job;
    TWorker* reader;
    int batch;
    std::size_t begin;
    std::size_t end;
    std::size_t index;
  };

  bool StartOne();
  void Run(TWorker& w);
  void ReadDirectory(TWorker& w, TReadJob& job);
  bool WaitForChunks(TWorker& w, int batch);
  bool WaitForRoom(TWorker& w, const TReadJob& job);
  static void FailIfLost(int error, const std::string& prefix, bool root);
  void RunChunk(const TChunk& chunk, TWorker& w);
  void ListEntries(const platform::TDirectory& dir, std::span<const platform::TDirEntry> entries,
                   const TParentDir& in, TStretch& stretch, TWorker& w);
  std::size_t ChunkEntries() const;

  const TListingOptions& options_;
  const std::int64_t utc_offset_;
  const platform::TListedTree& tree_;
  THandOver& hand_over_;
  TListingProgress* const progress_;
  const TDirectoryHook hook_;
  const unsigned start_threads_;
  const unsigned max_threads_;
  const unsigned cores_;
  const std::size_t read_bytes_;
  const std::size_t chunk_entries_;
  // Facts for an entry that may be listed, and for one that its name keeps out.
  platform::TWantedFacts wanted_;
  platform::TWantedFacts wanted_unlisted_;
  std::atomic<unsigned>& kept_;
  // The readers' time since the writer last looked: busy, and of that
  // waiting on the file system; in nanoseconds.
  std::atomic<std::uint64_t> busy_ns_{0};
  std::atomic<std::uint64_t> blocked_ns_{0};
  std::atomic<unsigned> running_{0};
  // Directories and chunks waiting, for a reader's look before it sleeps,
  // and the readers looking: one of them takes new work, none need be woken.
  std::atomic<std::size_t> work_{0};
  std::atomic<unsigned> looking_{0};
  const bool spin_;  // more than one core
  // The writing thread's own: when it last looked, and how many looks in a
  // row found the readers waiting on the file system.
  std::chrono::steady_clock::time_point tended_at_;
  unsigned waiting_looks_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  // Guarded by mutex_.
  std::deque<TReadJob*> jobs_;
  std::deque<TChunk> chunks_;
  unsigned idle_ = 0;
  bool stop_ = false;
  std::vector<std::unique_ptr<TWorker>> workers_;
};

}  // namespace kestrum
