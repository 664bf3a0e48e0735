#include <windows.h>
#include <commctrl.h>

#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {
namespace {

// Turns a double-click with the left button into the box's handler; the box
// goes on to select the word as usual.
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR data) {
  try {
    if (message == WM_LBUTTONDBLCLK) {
      auto* handler = reinterpret_cast<std::function<void()>*>(data);
      if (*handler) Guarded(*handler);
    } else if (message == WM_NCDESTROY) {
      RemoveWindowSubclass(window, EditProc, id);
    }
  } catch (...) {
    ShowFailure(std::current_exception());
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

TEdit::TEdit(TContainer& parent, const char* name, const std::string& text, TRect bounds)
    : TControl(win32::CreateChild(parent, "EDIT", name, text, WS_TABSTOP | ES_AUTOHSCROLL, bounds, WS_EX_CLIENTEDGE)) {
  SetWindowSubclass(native_->Handle, EditProc, 1, reinterpret_cast<DWORD_PTR>(&OnDblClick));
}

std::string TEdit::Text() const { return win32::WindowText(native_->Handle); }
void TEdit::SetText(const std::string& text) { SetWindowTextA(native_->Handle, text.c_str()); }
std::string TEdit::Hint() const { return native_->Hint; }

// One tooltip per box, owned by its window, that subclasses the box to see the pointer.
void TEdit::SetHint(const std::string& hint) {
  native_->Hint = hint;
  TOOLINFOA tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(native_->Handle);
  tool.uId = reinterpret_cast<UINT_PTR>(native_->Handle);
  tool.lpszText = native_->Hint.data();
  if (native_->Tooltip == nullptr) {
    if (hint.empty()) return;
    native_->Tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                       GetAncestor(native_->Handle, GA_ROOT), nullptr, win32::Instance(), nullptr);
    if (native_->Tooltip == nullptr) return;
    SendMessageA(native_->Tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  } else if (hint.empty()) {
    SendMessageA(native_->Tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    DestroyWindow(native_->Tooltip);
    native_->Tooltip = nullptr;
  } else {
    SendMessageA(native_->Tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

}  // namespace kestrum::ui
