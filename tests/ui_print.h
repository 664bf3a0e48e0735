// Rectangles and points of the control layer in failure messages.
#pragma once

#include <ostream>

#include "ui/toolkit.h"

namespace kestrum::ui {

inline void PrintTo(const TRect& r, std::ostream* out) {
  *out << '(' << r.Left << ", " << r.Top << ") " << r.Width << 'x' << r.Height;
}
inline void PrintTo(const TPoint& p, std::ostream* out) { *out << '(' << p.X << ", " << p.Y << ')'; }

}  // namespace kestrum::ui
