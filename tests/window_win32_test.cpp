// What only the Win32 backend's windows show: the frame's style, the client
// area below the menu bar, the icon, owned dialogs, Enter and Escape, and the
// guard inside the window procedure and the timer callback.
#include <windows.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "test_support_win32.h"
#include "ui/dir.h"
#include "ui/toolkit/native_win32.h"
#include "ui/version.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }
DWORD ExStyle(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)); }

// An icon's colour and mask pixels, row by row in 32 bits; empty for no icon.
std::vector<DWORD> IconPixels(HICON icon) {
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return {};
  std::vector<DWORD> pixels;
  HDC screen = GetDC(nullptr);
  for (HBITMAP bitmap : {info.hbmColor, info.hbmMask}) {
    BITMAP size{};
    GetObjectA(bitmap, sizeof(size), &size);
    BITMAPINFO format{};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), size.bmWidth, -size.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> part(static_cast<std::size_t>(size.bmWidth) * static_cast<std::size_t>(size.bmHeight));
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(size.bmHeight), part.data(), &format, DIB_RGB_COLORS);
    pixels.insert(pixels.end(), part.begin(), part.end());
    DeleteObject(bitmap);
  }
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The pixels of the program's 16-colour icon image of `size` (the test
// program carries the program's resources), as the system makes an icon of it.
std::vector<DWORD> SixteenColourIconPixels(int size) {
  for (const test::TIconImage& image : test::IconImages(GetModuleHandleA(nullptr))) {
    if (image.Width != size || image.Colours != 16) continue;
    HICON icon = image.MakeIcon();
    std::vector<DWORD> pixels = IconPixels(icon);
    DestroyIcon(icon);
    return pixels;
  }
  return {};
}

class WindowWin32Test : public ::testing::Test {
 protected:
  test::TIsolatedSettings settings_;
};

TEST_F(WindowWin32Test, MainFrameShowsTheCaptionOnlyAndKeepsItsClientBelowTheMenu) {
  TFormDir form;
  form.Window.Show();
  HWND window = form.Window.Native().Handle;
  EXPECT_EQ(Style(window) & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  for (const DWORD absent : {DWORD{WS_SYSMENU}, DWORD{WS_THICKFRAME}, DWORD{WS_MINIMIZEBOX}, DWORD{WS_MAXIMIZEBOX},
                             DWORD{WS_CLIPCHILDREN}}) {
    EXPECT_EQ(Style(window) & absent, 0u) << std::hex << absent;
  }
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 330);
  EXPECT_EQ(client.bottom, 280);
  ASSERT_NE(GetMenu(window), nullptr);
  EXPECT_EQ(GetMenuItemCount(GetMenu(window)), 1);
  // The frame is as large as the client area, the menu bar and the border need.
  RECT frame{0, 0, 330, 280};
  AdjustWindowRectEx(&frame, Style(window), TRUE, ExStyle(window));
  RECT outer{};
  GetWindowRect(window, &outer);
  EXPECT_EQ(outer.right - outer.left, frame.right - frame.left);
  EXPECT_GE(outer.bottom - outer.top, frame.bottom - frame.top);
  // The program's icon, for the task-bar button, in both sizes: its 16-colour
  // images, not a larger one reduced.
  const std::vector<DWORD> large_icon = IconPixels(reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON)));
  const std::vector<DWORD> small_icon = IconPixels(reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICONSM)));
  EXPECT_EQ(large_icon.size(), 2u * 32 * 32);
  EXPECT_EQ(large_icon, SixteenColourIconPixels(32));
  EXPECT_EQ(small_icon.size(), 2u * 16 * 16);
  EXPECT_EQ(small_icon, SixteenColourIconPixels(16));
}

TEST_F(WindowWin32Test, DialogsHaveADialogFrameAndNoTaskBarButton) {
  TFormDir form;
  TDlgVersion owned(&form.Window);
  TDlgVersion alone;
  for (const TDlgVersion* box : {&owned, &alone}) {
    HWND window = box->Window.Native().Handle;
    EXPECT_NE(GetWindow(window, GW_OWNER), nullptr);
    EXPECT_EQ(ExStyle(window) & WS_EX_APPWINDOW, 0u);
    EXPECT_EQ(Style(window) & WS_SYSMENU, 0u);
    // A dialog frame, where the main window has a single border.
    EXPECT_NE(ExStyle(window) & WS_EX_DLGMODALFRAME, 0u);
  }
  EXPECT_EQ(ExStyle(form.Window.Native().Handle) & WS_EX_DLGMODALFRAME, 0u);
  EXPECT_EQ(GetWindow(owned.Window.Native().Handle, GW_OWNER), form.Window.Native().Handle);
}

TEST_F(WindowWin32Test, EnterPressesTheFocusedButtonAndEscapeDoesNothing) {
  ui::TWindow window(ui::TWindowKind::Dialog, "Keys", "Keys", {200, 100}, {10, 10});
  ui::TButton first(window, "First", "1", {8, 8, 75, 25});
  ui::TButton second(window, "Second", "2", {100, 8, 75, 25});
  int first_clicks = 0, second_clicks = 0;
  first.OnClick = [&] { ++first_clicks; };
  second.OnClick = [&] { ++second_clicks; };
  window.Show();
  second.SetFocus();
  HWND focused = second.Native().Handle;
  PostMessageA(focused, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageA(focused, WM_KEYUP, VK_RETURN, 0);
  EXPECT_TRUE(test::WaitFor([&] { return second_clicks == 1; }));
  // Escape, then Enter again: once the second press is seen, Escape has been handled.
  for (const WPARAM key : {WPARAM{VK_ESCAPE}, WPARAM{VK_RETURN}}) {
    PostMessageA(focused, WM_KEYDOWN, key, 0);
    PostMessageA(focused, WM_KEYUP, key, 0);
  }
  EXPECT_TRUE(test::WaitFor([&] { return second_clicks == 2; }));
  EXPECT_TRUE(window.Visible());
  EXPECT_EQ(first_clicks, 0);
}

// A failure in a handler reaches the error box from inside the window
// procedure and the timer callback, and the window goes on.
TEST_F(WindowWin32Test, FailuresInHandlersReachTheErrorBox) {
  ui::TWindow window(ui::TWindowKind::Main, "Guarded", "Guarded", {200, 100}, {10, 10});
  ui::TButton button(window, "Button", "b", {8, 8, 75, 25});
  ui::TTimer timer(window, "Timer", 10);
  button.OnClick = [] { throw std::runtime_error("button failed"); };
  timer.OnTimer = [] { throw std::runtime_error("timer failed"); };
  window.Show();
  std::string shown;
  test::WhenModal([&](test::TModal& box) {
    shown = box.Text();
    box.Confirm();
  });
  button.Click();
  EXPECT_EQ(shown, "button failed.");

  shown.clear();
  test::WhenModal([&](test::TModal& box) {
    shown = box.Text();
    box.Confirm();
  });
  ASSERT_TRUE(timer.Start());
  EXPECT_TRUE(test::WaitFor([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, "timer failed.");
  EXPECT_FALSE(timer.Active());
  EXPECT_TRUE(window.Visible());
}

}  // namespace
}  // namespace kestrum
