// The main window as the Win32 backend shows it: where its frame goes on the
// screen from a place stored in the registry.
#include "ui/dir.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings_medium.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum {
namespace {

// A stored place where the frame would not lie wholly within the work area
// is brought back the least distance when the window is shown; one wholly
// within it is kept exactly. Close stores where the frame is.
TEST(DirWin32Test, StoredPlaceOffTheScreenIsBroughtBack) {
  struct TCase {
    const char* left;
    const char* top;
    // Where the frame's left and top edges go; none: its right and bottom
    // edges on the work area's.
    std::optional<LONG> x, y;
  };
  const TCase cases[] = {
      {"600", "300", 600, 300},                      // wholly on the screen: exactly there
      {"3000", "2000", std::nullopt, std::nullopt},  // a monitor since unplugged
      {"-5", "-20", 0, 0},                           // the title bar above the screen
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.left) + ", " + c.top);
    test::TSettingsMedium medium;
    medium.StoreText("Display", "Left", c.left);
    medium.StoreText("Display", "Top", c.top);
    TFormDir form;
    form.FormCreate({});
    form.Window.Show();
    HWND window = form.Window.Native().Handle;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    ASSERT_EQ(work.left, 0) << "a work area at the screen's corner";
    ASSERT_EQ(work.top, 0) << "a work area at the screen's corner";
    RECT frame{};
    GetWindowRect(window, &frame);
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    EXPECT_EQ(frame.left, c.x.value_or(work.right - width));
    EXPECT_EQ(frame.top, c.y.value_or(work.bottom - height));
    EXPECT_TRUE(frame.left >= work.left && frame.top >= work.top && frame.right <= work.right &&
                frame.bottom <= work.bottom);
    form.BtnClose.Click();
    const std::vector<std::string> stored = medium.Values();
    for (const std::string& value : {"Display/Left=" + std::to_string(frame.left),
                                     "Display/Top=" + std::to_string(frame.top)}) {
      EXPECT_NE(std::find(stored.begin(), stored.end(), value), stored.end()) << value;
    }
  }
}

}  // namespace
}  // namespace kestrum
