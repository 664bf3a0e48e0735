#include "listing/walk_order.h"

#include <utility>

namespace kestrum {

TWalkOrder::TWalkOrder(std::string root_prefix, bool descend) : descend_(descend) {
  pending_.push_back({nullptr, std::move(root_prefix), std::nullopt, nullptr, nullptr});
}

TWalkOrder::TRead& TWalkOrder::Of(const TReadJob& job) {
  return *pending_[static_cast<std::size_t>(job.seq - front_seq_)].read;
}

TReadJob* TWalkOrder::Start() {
  if (started_ == pending_.size()) return nullptr;
  TPending& next = pending_[started_];
  next.read = std::make_unique<TRead>(front_seq_ + started_, std::move(next.parent), std::move(next.name),
                                      next.expected, next.exact ? std::move(*next.exact) : std::string());
  next.exact.reset();
  ++started_;
  return &next.read->job;
}

TReadJob* TWalkOrder::Front() {
  if (pending_.empty() || !pending_.front().read) return nullptr;
  return &pending_.front().read->job;
}

void TWalkOrder::Add(TReadJob& job, std::size_t index, TStretch stretch) {
  TRead& p = Of(job);
  p.heard = true;
  const std::size_t at = index - p.taken;
  if (p.arrived.size() <= at) p.arrived.resize(at + 1);
  p.arrived[at] = std::move(stretch);
}

void TWalkOrder::Finished(TReadJob& job, std::size_t stretches) {
  TRead& p = Of(job);
  p.heard = true;
  p.stretches = stretches;
}

// Queues a directory found in `in`, which is entered, unless the link rule
// says it is not to be entered.
void TWalkOrder::Queue(TReadJob& in, TFoundDir& found) {
  if (found.link) {
    if (found.within != platform::TWithin::kOutside) return;
    // Entered already by an earlier path: no need to read it again.
    if (found.id && entered_.contains(*found.id)) return;
  }
  in.opened->Hold();
  pending_.push_back({in.opened, std::move(found.name), found.id,
                      found.exact.empty() ? nullptr : std::make_unique<std::string>(std::move(found.exact)), nullptr});
}

std::size_t TWalkOrder::Commit(std::vector<TOutputText>& ready) {
  std::size_t dropped = 0;
  while (!pending_.empty()) {
    if (!pending_.front().read) break;
    TRead& p = *pending_.front().read;
    if (!p.heard) break;
    TReadJob& job = p.job;
    if (p.state == TState::kRead) {
      // Entered once it is the front: the first path to it in the listing's
      // order. One whose identity the system could not tell is entered, lest
      // all such directories pass for one.
      const bool known = job.id != platform::TDirId{};
      const bool first = job.opened != nullptr && (!known || entered_.insert(job.id).second);
      p.state = first ? TState::kEntered : TState::kLeftOut;
    }
    std::size_t next = 0;
    for (; next < p.arrived.size() && p.arrived[next]; ++next) {
      TStretch& stretch = *p.arrived[next];
      if (p.state == TState::kEntered) {
        listed_ += stretch.lines;
        if (stretch.text.size() != 0) {
          ready.push_back(std::move(stretch.text));
        } else {
          dropped += stretch.text.capacity();
        }
        if (descend_) {
          for (TFoundDir& found : stretch.found) Queue(job, found);
        }
      } else {
        dropped += stretch.text.capacity();
      }
    }
    p.arrived.erase(p.arrived.begin(), p.arrived.begin() + static_cast<std::ptrdiff_t>(next));
    p.taken += next;
    if (!p.stretches || p.taken < *p.stretches) break;
    // Read and taken whole: the directories found in it no longer wait for it.
    if (job.opened) job.opened->Let();
    pending_.pop_front();
    ++front_seq_;
    --started_;
  }
  return dropped;
}

}  // namespace kestrum
