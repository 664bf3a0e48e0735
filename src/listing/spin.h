// A short wait that does not sleep, for a thread that hands work to another
// and most often has its answer within microseconds: a walk down a deep
// chain of directories hands over twice for every level, and sleeping and
// waking for each took longer than reading the level.
#pragma once

// std::chrono's clocks come with <condition_variable>: the whole of <chrono>
// does not compile where the literals are code page 932.
#include <condition_variable>
#include <thread>

namespace kestrum {

// How long SpinUntil looks before its caller sleeps.
inline constexpr std::chrono::microseconds kSpin{200};

// Looks at `done` until it holds or kSpin has passed, giving the core to any
// other thread ready to run at each look; whether it holds.
template <class TDone>
bool SpinUntil(const TDone& done) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace kestrum
