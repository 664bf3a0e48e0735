#include <windows.h>
#include <commctrl.h>

#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {

TEdit::TEdit(TContainer& parent, const char* name, const std::string& text, TRect bounds)
    : TControl(win32::CreateChild(parent, "EDIT", name, text, WS_TABSTOP | ES_AUTOHSCROLL, bounds, WS_EX_CLIENTEDGE)) {
  // A double-click with the left button runs the box's handler; the box goes
  // on to select the word as usual.
  win32::AddHook(native_->Handle, win32::kControlHook, [this](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_LBUTTONDBLCLK && OnDblClick) Guarded(OnDblClick);
    return std::nullopt;
  });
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
