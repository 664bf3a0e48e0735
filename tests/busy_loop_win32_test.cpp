// The busy loop on Windows: typing into an edit box is dropped with the rest
// of the input, and the window repaints meanwhile.
#include <windows.h>

#include <gtest/gtest.h>

#include "ui/toolkit/native_win32.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

// Types `c` into the focused control as the keyboard does (the character
// comes from translating the key), and handles the messages.
void Type(HWND control, char c) {
  const auto key = static_cast<WPARAM>(VkKeyScanA(c) & 0xFF);
  PostMessageA(control, WM_KEYDOWN, key, 1);
  PostMessageA(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  MSG message{};
  while (PeekMessageA(&message, control, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) ui::win32::PumpMessage(false);
}

TEST(BusyLoopWin32, TypingIsDroppedAndTheWindowRepaints) {
  const test::TIsolatedSettings settings;
  ui::TWindow window(ui::TWindowKind::Main, "Busy", "Busy", {200, 100}, {10, 10});
  ui::TEdit edit(window, "Edit", "", {8, 40, 100, 20});
  window.Show();
  edit.SetFocus();
  HWND edit_handle = edit.Native().Handle;
  // Outside the loop the same keys type.
  Type(edit_handle, 'a');
  ASSERT_EQ(edit.Text(), "a");

  ui::TBusyLoop loop(window, 20);
  int escapes = 0;
  int ticks = 0;
  loop.OnEscape = [&] { ++escapes; };
  loop.OnTick = [&] { ++ticks; };
  bool invalidated = false;
  test::When([] { return true; },
             [&] {
               Type(edit_handle, 'b');
               test::UserEscape(window);
               InvalidateRect(edit_handle, nullptr, TRUE);
               invalidated = true;
             });
  // Painted: nothing of the edit box waits to be painted any more.
  test::When([&] { return invalidated && GetUpdateRect(edit_handle, nullptr, FALSE) == FALSE && ticks >= 2; },
             [&] { loop.Quit(); });
  loop.Run();
  EXPECT_EQ(edit.Text(), "a");
  EXPECT_EQ(escapes, 1);
  EXPECT_GE(ticks, 2);

  Type(edit_handle, 'c');
  EXPECT_EQ(edit.Text(), "ac");
}

}  // namespace
}  // namespace kestrum
