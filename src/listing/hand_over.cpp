/*
 * Readers push events into one locked queue, and the writer takes the whole queue at once. An
 * atomic count of held stretch capacity is the bound: readers above it wait on room_wake_ unless
 * their job is the front. Released, MakeFront and Stop wake them.
 */
#include "listing/hand_over.h"

#include <utility>

#include "listing/spin.h"

namespace kestrum {

THandOver::THandOver(std::size_t held_limit) : held_limit_(held_limit), spin_(platform::UsableCores() > 1) {}

void THandOver::Push(TReadEvent event, bool wake) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    has_events_.store(true, std::memory_order_relaxed);
  }
  // A push that leaves the held count past the bound always wakes the writer, so that it drains.
  if (wake || !HasRoom()) writer_wake_.notify_one();
}

void THandOver::Post(TReadJob& job, std::size_t index, TStretch stretch, bool urgent) {
  held_.fetch_add(stretch.text.capacity(), std::memory_order_relaxed);
  Push({&job, index, std::move(stretch), std::nullopt, nullptr}, urgent);
}

void THandOver::Finish(TReadJob& job, std::size_t stretches, std::optional<TStretch> last, bool urgent) {
  if (last) held_.fetch_add(last->text.capacity(), std::memory_order_relaxed);
  // A given last stretch takes the final index: three stretches with a last one give index 2.
  Push({&job, stretches - (last ? 1 : 0), std::move(last), stretches, nullptr}, urgent);
}

void THandOver::Fail(std::exception_ptr error) {
  Push({nullptr, 0, std::nullopt, std::nullopt, std::move(error)}, true);
}

bool THandOver::WaitForRoom(const TReadJob& job) {
  if (HasRoom() || job.front.load(std::memory_order_relaxed)) return !Stopped();
  std::unique_lock<std::mutex> lock(mutex_);
  room_wake_.wait(lock, [&] { return HasRoom() || job.front.load(std::memory_order_relaxed) || Stopped(); });
  return !Stopped();
}

void THandOver::Take(std::vector<TReadEvent>& events, std::chrono::milliseconds wait, bool soon) {
  if (spin_ && soon) SpinUntil([&] { return has_events_.load(std::memory_order_relaxed); });
  std::unique_lock<std::mutex> lock(mutex_);
  if (events_.empty()) writer_wake_.wait_for(lock, wait, [&] { return !events_.empty(); });
  has_events_.store(false, std::memory_order_relaxed);
  if (events.empty()) {
    // A swap hands over the queue without copying and leaves the emptied vector for the readers; a
    // nonempty `events` is appended to, keeping order.
    events.swap(events_);
  } else {
    for (TReadEvent& event : events_) events.push_back(std::move(event));
    events_.clear();
  }
}

void THandOver::Released(std::size_t bytes) {
  if (bytes == 0) return;
  const std::size_t before = held_.fetch_sub(bytes, std::memory_order_relaxed);
  // Readers held back may read on: take the lock, so that none misses it
  // between its look and its wait.
  if (before > held_limit_ && HasRoom()) {
    { const std::lock_guard<std::mutex> lock(mutex_); }
    // Wakes readers only when this release brings the count from above the bound back within it:
    // with a limit of 100, a drop from 120 to 90 wakes them, one from 90 to 60 does not.
    room_wake_.notify_all();
  }
}

void THandOver::MakeFront(TReadJob& job) {
  if (job.front.load(std::memory_order_relaxed)) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    job.front.store(true, std::memory_order_relaxed);
  }
  room_wake_.notify_all();
}

void THandOver::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_.store(true, std::memory_order_relaxed);
  }
  room_wake_.notify_all();
  writer_wake_.notify_all();
}

}  // namespace kestrum
