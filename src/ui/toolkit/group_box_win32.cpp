#include <windows.h>
#include <commctrl.h>

#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {
namespace {

// A group box is its children's parent: what they send (notifications,
// colour requests) goes on to the window as if they were its own.
LRESULT CALLBACK GroupProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR) {
  try {
    switch (message) {
      case WM_COMMAND:
        if (win32::DispatchCommand(wparam, lparam)) return 0;
        break;
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLOREDIT:
        return SendMessageA(GetAncestor(window, GA_ROOT), message, wparam, lparam);
      case WM_NCDESTROY:
        RemoveWindowSubclass(window, GroupProc, id);
        break;
      default:
        break;
    }
  } catch (...) {
    ShowFailure(std::current_exception());
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

// WS_EX_CONTROLPARENT: Tab goes through the children in their place in the window's order.
TGroupBox::TGroupBox(TContainer& parent, const char* name, const std::string& caption, TRect bounds)
    : TControl(win32::CreateChild(parent, "BUTTON", name, caption, BS_GROUPBOX, bounds, WS_EX_CONTROLPARENT)) {
  SetWindowSubclass(native_->Handle, GroupProc, 1, 0);
}

std::string TGroupBox::Caption() const { return win32::WindowText(native_->Handle); }

}  // namespace kestrum::ui
