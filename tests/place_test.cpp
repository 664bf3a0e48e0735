/*
 * Checks PlaceOnScreens: a stored frame that lies wholly inside the given work areas keeps its
 * place. Any other frame is moved the least distance until it fits, and a frame with no areas
 * given stays as stored. The cases cover one screen, a work area shifted by a task bar, two
 * screens, and the int extremes.
 */
#include "ui/place.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "ui_print.h"

namespace kestrum::ui {
namespace {

TEST(PlaceOnScreens, KeepsWhatIsOnTheScreensAndBringsBackTheRestTheLeastDistance) {
  // One 1280 x 1024 screen with a 40-pixel task bar at its bottom, and one
  // 1024 x 768 screen to its right, level with its top.
  const TRect main{0, 0, 1280, 984};
  const TRect right{1280, 0, 1024, 768};
  const std::vector<TRect> two = {main, right};
  struct TCase {
    const char* what;
    TRect frame;
    std::vector<TRect> areas;
    TPoint place;
  };
  // For example, beyond the right and bottom edges: x = 1280 - 332 = 948 and y = 984 - 319 = 665.
  // Partly below the smaller screen: the frame's bottom, 600 + 319 = 919, is past 768, so it goes
  // onto the main screen at x = 948 with y kept at 600. Beyond the second screen: x = 1280 + 1024
  // - 332 = 1972 and y = 768 - 319 = 449. INT_MAX must give the same result without overflowing.
  const TCase cases[] = {
      {"wholly on the screen: exactly there", {192, 107, 332, 319}, {main}, {192, 107}},
      {"touching every edge", {0, 0, 1280, 984}, {main}, {0, 0}},
      {"no screens told: as stored", {3000, 2000, 332, 319}, {}, {3000, 2000}},
      {"beyond the right and bottom edges", {3000, 2000, 332, 319}, {main}, {948, 665}},
      {"partly beyond the right edge", {1000, 100, 332, 319}, {main}, {948, 100}},
      {"on the task bar", {100, 900, 332, 319}, {main}, {100, 665}},
      {"the title bar above the screen", {-3, -30, 332, 319}, {main}, {0, 0}},
      {"beyond the left edge", {-500, 300, 332, 319}, {main}, {0, 300}},
      {"larger than the screen: its top left corner", {-50, 50, 2000, 1200}, {main}, {0, 0}},
      {"a work area that starts below a task bar", {100, 10, 332, 319}, {{0, 40, 1280, 984}}, {100, 40}},
      {"across two screens, wholly on them", {1100, 100, 332, 319}, two, {1100, 100}},
      {"across two screens, partly below the smaller one", {1100, 600, 332, 319}, two, {948, 600}},
      {"beyond the second screen: onto it", {2500, 100, 332, 319}, two, {1972, 100}},
      {"a monitor since unplugged, far to the right", {5000, 5000, 332, 319}, two, {1972, 449}},
      {"the largest stored place", {INT_MAX, INT_MAX, 332, 319}, two, {1972, 449}},
      {"the smallest stored place", {INT_MIN, INT_MIN, 332, 319}, two, {0, 0}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PlaceOnScreens(c.frame, c.areas), c.place) << c.what;
  }
}

}  // namespace
}  // namespace kestrum::ui
