#include <windows.h>

#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {

// WS_EX_CONTROLPARENT: Tab goes through the children in their place in the window's order.
TGroupBox::TGroupBox(TContainer& parent, const char* name, const std::string& caption, TRect bounds)
    : TControl(win32::CreateChild(parent, "BUTTON", name, caption, BS_GROUPBOX, bounds, WS_EX_CONTROLPARENT)) {
  // A group box is its children's parent: what they send (notifications,
  // colour requests) goes on to the window as if they were its own.
  win32::AddHook(native_->Handle, win32::kControlHook,
                 [box = native_->Handle](UINT message, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
                   switch (message) {
                     case WM_COMMAND:
                       if (win32::DispatchCommand(wparam, lparam)) return 0;
                       break;
                     case WM_CTLCOLORSTATIC:
                     case WM_CTLCOLORBTN:
                     case WM_CTLCOLOREDIT:
                       return SendMessageA(GetAncestor(box, GA_ROOT), message, wparam, lparam);
                     default:
                       break;
                   }
                   return std::nullopt;
                 });
}

std::string TGroupBox::Caption() const { return win32::WindowText(native_->Handle); }

}  // namespace kestrum::ui
