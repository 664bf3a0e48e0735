#include "ui/place.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kestrum::ui {
namespace {

// A rectangle by its edges, wide enough for any stored place plus a size.
struct TBox {
  std::int64_t Left, Top, Right, Bottom;
};

TBox BoxOf(const TRect& r) { return {r.Left, r.Top, std::int64_t{r.Left} + r.Width, std::int64_t{r.Top} + r.Height}; }

bool Empty(const TBox& b) { return b.Right <= b.Left || b.Bottom <= b.Top; }

// Adds the parts of `piece` outside `area` to `out`: at most four boxes.
void Subtract(const TBox& piece, const TBox& area, std::vector<TBox>& out) {
  if (Empty(area) || area.Right <= piece.Left || area.Left >= piece.Right || area.Bottom <= piece.Top ||
      area.Top >= piece.Bottom) {
    out.push_back(piece);
    return;
  }
  const std::int64_t top = std::max(piece.Top, area.Top);
  const std::int64_t bottom = std::min(piece.Bottom, area.Bottom);
  if (area.Top > piece.Top) out.push_back({piece.Left, piece.Top, piece.Right, area.Top});
  if (area.Bottom < piece.Bottom) out.push_back({piece.Left, area.Bottom, piece.Right, piece.Bottom});
  if (area.Left > piece.Left) out.push_back({piece.Left, top, area.Left, bottom});
  if (area.Right < piece.Right) out.push_back({area.Right, top, piece.Right, bottom});
}

// Whether the areas together cover `frame` (screens may touch or overlap).
bool Covered(const TBox& frame, const std::vector<TRect>& areas) {
  std::vector<TBox> outside = {frame};
  for (const TRect& area : areas) {
    std::vector<TBox> next;
    for (const TBox& piece : outside) Subtract(piece, BoxOf(area), next);
    outside.swap(next);
    if (outside.empty()) return true;
  }
  return false;
}

// The start that moves [start, start + length) the least into [low, high):
// `low` where it does not fit.
std::int64_t Clamp(std::int64_t start, std::int64_t length, std::int64_t low, std::int64_t high) {
  if (length >= high - low) return low;
  return std::clamp(start, low, high - length);
}

}  // namespace

TPoint PlaceOnScreens(const TRect& frame, const std::vector<TRect>& areas) {
  const TBox box = BoxOf(frame);
  TPoint best{frame.Left, frame.Top};
  if (Empty(box) || Covered(box, areas)) return best;
  double best_distance = std::numeric_limits<double>::infinity();
  for (const TRect& area : areas) {
    const TBox room = BoxOf(area);
    if (Empty(room)) continue;
    const std::int64_t x = Clamp(box.Left, frame.Width, room.Left, room.Right);
    const std::int64_t y = Clamp(box.Top, frame.Height, room.Top, room.Bottom);
    // A move may span 2^33 pixels, whose square sum an int64 does not hold.
    const auto dx = static_cast<double>(x - box.Left);
    const auto dy = static_cast<double>(y - box.Top);
    const double distance = dx * dx + dy * dy;
    if (distance < best_distance) {
      best_distance = distance;
      // Within an area: an int.
      best = {static_cast<int>(x), static_cast<int>(y)};
    }
  }
  return best;
}

}  // namespace kestrum::ui
