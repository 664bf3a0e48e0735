// The Win32 backend's edit box: the double-click and the tooltip.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "ui/toolkit/native_win32.h"

namespace kestrum {
namespace {

// A plain down/up pair must leave the count at zero; only WM_LBUTTONDBLCLK runs OnDblClick, and
// exactly once.
TEST(EditWin32, DoubleClickRunsTheHandlerAndTheTooltipHoldsTheHint) {
  ui::TWindow window(ui::TWindowKind::Main, "Edit", "Edit", {200, 100}, {10, 10});
  ui::TEdit edit(window, "Box", "C:\\list.csv", {8, 8, 150, 20});
  int double_clicks = 0;
  edit.OnDblClick = [&] { ++double_clicks; };
  window.Show();
  HWND box = edit.Native().Handle;
  SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(double_clicks, 0);
  SendMessageA(box, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(double_clicks, 1);
  // The clicks are sent straight to the box, so the test expects ReleaseCapture to succeed
  // afterwards.
  EXPECT_EQ(ReleaseCapture(), TRUE);

  // No tooltip window exists until a hint is set.
  EXPECT_EQ(edit.Native().Tooltip, nullptr);
  edit.SetHint("出力ファイル名を指定します。");
  HWND tooltip = edit.Native().Tooltip;
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
  char text[256] = {};
  TOOLINFOA tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window.Native().Handle;
  // TTM_GETTEXTA looks the tool up by owner window and id, so this expects the main window as
  // owner and the box handle as id.
  tool.uId = reinterpret_cast<UINT_PTR>(box);
  tool.lpszText = text;
  SendMessageA(tooltip, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, "出力ファイル名を指定します。");
  EXPECT_EQ(edit.Hint(), "出力ファイル名を指定します。");
  // An empty hint destroys the tooltip rather than leaving one with empty text.
  edit.SetHint("");
  EXPECT_EQ(edit.Native().Tooltip, nullptr);
}

}  // namespace
}  // namespace kestrum
