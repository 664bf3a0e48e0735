#include "listing/walk.h"

// std::chrono's durations come with <condition_variable>: the whole of
// <chrono> does not compile where the literals are code page 932.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/errors.h"
#include "listing/hand_over.h"
#include "listing/readers.h"
#include "listing/walk_order.h"

namespace kestrum {
namespace {

// How long the writing thread waits for the readers before it looks at
// them, and at the request to stop, again.
constexpr std::chrono::milliseconds kSample{10};
// Directories handed to the readers ahead of those they have begun.
constexpr std::size_t kAhead = 2 * kMaxReadingThreads;

// Hands `texts` to `sink` and frees them; the memory they held.
std::size_t Write(std::vector<TOutputText>& texts, const TWalkSink& sink) {
  std::vector<std::string_view> pieces;
  pieces.reserve(texts.size());
  std::size_t memory = 0;
  for (const TOutputText& text : texts) {
    pieces.push_back(text.View());
    memory += text.capacity();
  }
  sink(pieces);
  texts.clear();
  return memory;
}

}  // namespace

// The calling thread keeps the order and writes; the readers read. The
// readers' threads are stopped and waited for before anything they use goes.
void Walk(const TListingOptions& options, const TListingTuning& tuning, std::int64_t utc_offset,
          const TWalkSink& sink, TListingProgress* progress) {
  const platform::TListedTree tree = options.Descend ? platform::ListedTree(options.RootPrefix) : platform::TListedTree{};
  // The handles that the order's directories keep, counted until the last goes.
  std::atomic<unsigned> kept{0};
  TWalkOrder order(options.RootPrefix, options.Descend);
  THandOver hand_over(tuning.HeldBytes);
  TReaders readers(options, tuning, utc_offset, tree, hand_over, progress, kept);
  // Fewer threads only make the walk wait longer; none cannot walk at all.
  if (!readers.Start()) throw std::bad_alloc();

  // Hands the readers what is next in the pending list, some ahead of them.
  const auto hand_out = [&] {
    while (readers.Waiting() < kAhead) {
      TReadJob* const job = order.Start();
      if (job == nullptr) break;
      readers.Read(*job);
    }
  };
  std::vector<TReadEvent> events;
  std::vector<TOutputText> ready;
  std::exception_ptr error;
  try {
    hand_out();
    while (true) {
      // Readers short of work hand on what they read at once.
      hand_over.Take(events, kSample, readers.ShortOfWork());
      // Asked while it waited: nothing more is taken into the listing.
      if (progress != nullptr && progress->StopAsked()) throw EStopped();
      for (TReadEvent& event : events) {
        if (event.error) std::rethrow_exception(event.error);
        if (event.stretch) order.Add(*event.job, event.index, std::move(*event.stretch));
        if (event.stretches) order.Finished(*event.job, *event.stretches);
      }
      events.clear();
      hand_over.Released(order.Commit(ready));
      // The directories found are read while their parents' lines are written.
      hand_out();
      if (TReadJob* const front = order.Front()) hand_over.MakeFront(*front);
      if (progress != nullptr) progress->SetEntries(order.Listed());
      // What the readers hand on while these are written is taken next time.
      if (!ready.empty()) hand_over.Released(Write(ready, sink));
      if (order.Done()) break;
      readers.Tend();
    }
  } catch (...) {
    error = std::current_exception();
  }
  hand_over.Stop();
  readers.Stop();
  if (error) std::rethrow_exception(error);
}

}  // namespace kestrum
