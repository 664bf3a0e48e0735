// A listing run held where it starts one directory, for as long as a test
// needs: the engine's directory hook (its seam for tests), which blocks the
// reading thread there.
// Header-only: the support library does not link the listing engine.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "listing/directory_hook.h"

namespace kestrum::test {

// While it lives, every walk started holds the reading thread that starts
// the directory `prefix` (as the walk names it) until Release; other
// directories pass. Release it before the walk is waited for.
class THeldWalk {
 public:
  explicit THeldWalk(std::string prefix) : prefix_(std::move(prefix)) {
    SetDirectoryHook([this](const std::string& started) { Hold(started); });
  }
  THeldWalk(const THeldWalk&) = delete;
  THeldWalk& operator=(const THeldWalk&) = delete;
  ~THeldWalk() {
    Release();
    SetDirectoryHook(nullptr);
  }

  // Whether a walk has reached the directory; it waits there until Release.
  bool Reached() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return reached_;
  }

  // Lets the walk go on; the directory holds no walk any more.
  void Release() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    released_wake_.notify_all();
  }

 private:
  void Hold(const std::string& prefix) {
    if (prefix != prefix_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    reached_ = true;
    released_wake_.wait(lock, [this] { return released_; });
  }

  const std::string prefix_;
  mutable std::mutex mutex_;
  std::condition_variable released_wake_;
  bool reached_ = false;
  bool released_ = false;
};

}  // namespace kestrum::test
