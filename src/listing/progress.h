// How far a listing run has come, and the request to stop it, shared between
// the run and whoever watches it from another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace kestrum {

// Every member may be called from any thread at any time.
class TListingProgress {
 public:
  // Asks the run to end: no new directory is started, the threads finish the
  // call they wait in, the output file is emptied, and the run throws EStopped.
  void Stop() { stop_.store(true, std::memory_order_relaxed); }
  bool StopAsked() const { return stop_.load(std::memory_order_relaxed); }

  // The entries taken into the listing so far.
  std::uint64_t Entries() const { return entries_.load(std::memory_order_relaxed); }

  // The directory most recently started, as its prefix.
  std::string Directory() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return directory_;
  }

  // For the run: the count so far, and the directory it starts.
  void SetEntries(std::uint64_t entries) { entries_.store(entries, std::memory_order_relaxed); }
  void SetDirectory(const std::string& prefix) {
    const std::lock_guard<std::mutex> lock(mutex_);
    directory_ = prefix;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> entries_{0};
  mutable std::mutex mutex_;
  std::string directory_;
};

}  // namespace kestrum
