#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {

TCheckBox::TCheckBox(TContainer& parent, const char* name, const std::string& caption, TRect bounds, bool checked)
    : TControl(win32::CreateChild(parent, "BUTTON", name, caption, WS_TABSTOP | BS_AUTOCHECKBOX, bounds)) {
  SendMessageA(native_->Handle, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // The box has toggled itself when the user's click notifies.
  native_->OnCommand = [this](WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick();
  };
}

std::string TCheckBox::Caption() const { return win32::WindowText(native_->Handle); }

bool TCheckBox::Checked() const { return SendMessageA(native_->Handle, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
  if (checked == Checked()) return;
  SendMessageA(native_->Handle, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (OnClick) Guarded(OnClick);
}

// Toggles, then sends the notification that the user's click sends.
void TCheckBox::Click() {
  SendMessageA(native_->Handle, BM_SETCHECK, Checked() ? BST_UNCHECKED : BST_CHECKED, 0);
  win32::Notify(native_->Handle, BN_CLICKED);
}

}  // namespace kestrum::ui
