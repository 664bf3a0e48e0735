// The Win32 backend's picture: the logo through the system's JPEG decoder,
// the pointing hand, the click.
#include <windows.h>

#include <gtest/gtest.h>

#include "ui/toolkit/native_win32.h"

namespace kestrum {
namespace {

TEST(PictureWin32, LogoIsABitmapUnderThePointingHandAndAClickRunsTheHandler) {
  ui::TWindow window(ui::TWindowKind::Main, "Picture", "Picture", {220, 140}, {10, 10});
  ui::TPicture logo(window, "Logo", "halvorwick-logo.jpg", {0, 0, 200, 118});
  ui::TPicture missing(window, "Missing", "no-such-picture.jpg", {0, 120, 10, 10});
  int clicks = 0;
  logo.OnClick = [&] { ++clicks; };
  window.Show();
  HWND picture = logo.Native().Handle;
  EXPECT_NE(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  EXPECT_EQ(logo.PictureSize(), (ui::TSize{200, 118}));
  EXPECT_EQ(missing.PictureSize(), (ui::TSize{}));

  // The control asks for its cursor over its client area.
  const LPARAM over = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  SendMessageA(picture, WM_SETCURSOR, reinterpret_cast<WPARAM>(picture), over);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
  logo.SetPointingHand();
  SendMessageA(picture, WM_SETCURSOR, reinterpret_cast<WPARAM>(picture), over);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));

  // A click with the left button notifies the window (SS_NOTIFY).
  EXPECT_NE(static_cast<DWORD>(GetWindowLongA(picture, GWL_STYLE)) & SS_NOTIFY, 0u);
  logo.Click();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace kestrum
