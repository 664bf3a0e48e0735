// Where a window's frame goes so that the user can reach it: the rule both
// toolkits apply before a window is shown.
#pragma once

#include <vector>

#include "ui/toolkit.h"

namespace kestrum::ui {

// Where the outer corner of `frame` (a frame's place and outer size, in
// screen coordinates) goes: unchanged where the frame lies wholly within the
// union of `areas` (the screens' areas a window may take), and also where
// there are no areas; otherwise the place that moves it the least distance
// onto one area wholly, or, for a frame larger than that area, onto its top
// left corner, so that the title bar can be reached.
TPoint PlaceOnScreens(const TRect& frame, const std::vector<TRect>& areas);

}  // namespace kestrum::ui
