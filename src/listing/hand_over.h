// The hand-over from the threads that read directories to the one that
// writes the listing: what they read, as they read it, and the bound on the
// lines held ahead of the writer.
#pragma once

// std::chrono's durations come with <condition_variable>: the whole of
// <chrono> does not compile where the literals are code page 932.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "listing/read_job.h"

namespace kestrum {

// What a reader hands on: a stretch of a directory's listing, the end of a
// directory's read, or a failure that ends the walk.
struct TReadEvent {
  TReadJob* job = nullptr;             // none: `error`
  std::size_t index = 0;               // the stretch's place in its directory
  std::optional<TStretch> stretch;
  std::optional<std::size_t> stretches;  // the read is over: how many it gave
  std::exception_ptr error;
};

// Every member may be called from any thread; none returns with its lock held.
class THandOver {
 public:
  // Lines held beyond `held_limit` bytes hold back every directory but the
  // front of the listing.
  explicit THandOver(std::size_t held_limit);

  // For the readers: stretch `index` of `job` (its memory now counts as
  // held); the end of `job`'s read after `stretches` stretches, the last of
  // them with it where given (a small directory is one hand-over); a failure.
  // The writer is woken where `urgent` (the readers run short of work) or
  // the lines held pass the bound; else it takes them at its next look,
  // so that a thread that shares a core with it does not take turns with it
  // for every directory.
  void Post(TReadJob& job, std::size_t index, TStretch stretch, bool urgent = true);
  void Finish(TReadJob& job, std::size_t stretches, std::optional<TStretch> last = std::nullopt, bool urgent = true);
  void Fail(std::exception_ptr error);

  // Until the lines held leave room or `job` is the front of the listing;
  // false when the walk stops meanwhile.
  bool WaitForRoom(const TReadJob& job);
  // Whether the lines held leave room for another directory.
  bool HasRoom() const { return held_.load(std::memory_order_relaxed) <= held_limit_; }

  // For the writer: moves what was handed on since the last call into
  // `events`, waiting up to `wait` for something to come; looking a little
  // before it sleeps where `soon` (an answer is due within microseconds).
  void Take(std::vector<TReadEvent>& events, std::chrono::milliseconds wait, bool soon);
  // `bytes` of held lines were written or dropped.
  void Released(std::size_t bytes);
  // `job` is now the front of the listing: it reads on past the bound.
  void MakeFront(TReadJob& job);

  // Ends every wait: the walk stops.
  void Stop();
  bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

 private:
  void Push(TReadEvent event, bool wake);

  const std::size_t held_limit_;
  // Whether the writer spins a little before it sleeps (more than one core).
  const bool spin_;
  std::atomic<bool> has_events_{false};
  std::atomic<std::size_t> held_{0};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable writer_wake_;
  std::condition_variable room_wake_;
  std::vector<TReadEvent> events_;  // guarded by mutex_
};

}  // namespace kestrum
