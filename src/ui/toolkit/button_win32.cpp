#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {

TButton::TButton(TContainer& parent, const char* name, const std::string& caption, TRect bounds)
    : TControl(win32::CreateChild(parent, "BUTTON", name, caption, WS_TABSTOP | BS_PUSHBUTTON, bounds)) {
  native_->OnCommand = [this](WORD code) {
    if (code != BN_CLICKED) return;
    // A failing handler still ends the modal window, as a press does.
    if (OnClick) Guarded(OnClick);
    if (modal_result_ == 0) return;
    if (TWindow* window = win32::WindowOfHandle(GetAncestor(native_->Handle, GA_ROOT))) window->EndModal(modal_result_);
  };
}

std::string TButton::Caption() const { return win32::WindowText(native_->Handle); }

// The notification that the user's click sends, through the window's procedure.
void TButton::Click() { win32::Notify(native_->Handle, BN_CLICKED); }

}  // namespace kestrum::ui
