// The Win32 backend's one font, in the window and every kind of control.
#include <windows.h>

#include <gtest/gtest.h>

#include "ui/dir.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum {
namespace {

// GetWindowLongA returns the style as a LONG, so it is cast to DWORD for the bit tests.
DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

TEST(FontWin32, EveryControlHasTheJapaneseGothic) {
  TFormDir form;
  for (HWND control : {form.Window.Native().Handle, form.BtnOutput.Native().Handle, form.Label1.Native().Handle,
                       form.ChbHide.Native().Handle, form.EditDir.Native().Handle}) {
    const auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTA face{};
    ASSERT_NE(GetObjectA(font, sizeof(face), &face), 0);
    // A negative height asks for a character height of 12, not a cell height.
    EXPECT_EQ(face.lfHeight, -12);
    EXPECT_EQ(face.lfWeight, FW_NORMAL);
    EXPECT_EQ(face.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_STREQ(face.lfFaceName, "ＭＳ Ｐゴシック");
  }
  // The label must not wrap its text onto more lines.
  EXPECT_NE(Style(form.Label1.Native().Handle) & SS_LEFTNOWORDWRAP, 0u);
}

}  // namespace
}  // namespace kestrum
