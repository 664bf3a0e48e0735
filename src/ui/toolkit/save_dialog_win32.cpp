#include <windows.h>
#include <commdlg.h>

#include <algorithm>

#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {

struct TSaveDialog::TImpl {
  HWND owner = nullptr;
  std::string name;
  std::string file_name;
};

namespace {

// Names the dialog (the hook's dialog is a child of it) for tests and tools.
UINT_PTR CALLBACK SaveHook(HWND hook, UINT message, WPARAM, LPARAM lparam) {
  try {
    if (message == WM_INITDIALOG) {
      const auto* info = reinterpret_cast<const OPENFILENAMEA*>(lparam);
      win32::SetName(GetParent(hook), reinterpret_cast<const std::string*>(info->lCustData)->c_str());
    }
  } catch (...) {
    ShowFailure(std::current_exception());
  }
  return 0;
}

}  // namespace

TSaveDialog::TSaveDialog(TWindow& owner, const char* name) : impl_(std::make_unique<TImpl>()) {
  impl_->owner = owner.Native().Handle;
  impl_->name = name;
}

TSaveDialog::~TSaveDialog() = default;

// The system's defaults: no file types, no default extension, no question
// when the file exists; the hook only names the dialog.
bool TSaveDialog::Execute() {
  std::string buffer(MAX_PATH + 1, '\0');
  impl_->file_name.copy(buffer.data(), std::min<std::size_t>(impl_->file_name.size(), MAX_PATH));
  OPENFILENAMEA info{};
  info.lStructSize = sizeof(info);
  info.hwndOwner = impl_->owner;
  info.lpstrFile = buffer.data();
  info.nMaxFile = MAX_PATH;
  info.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  info.lpfnHook = SaveHook;
  info.lCustData = reinterpret_cast<LPARAM>(&impl_->name);
  const std::vector<HWND> disabled = win32::DisableThreadWindows(impl_->owner);
  const BOOL chosen = GetSaveFileNameA(&info);
  win32::EnableWindows(disabled);
  if (!chosen) return false;
  impl_->file_name = buffer.c_str();
  return true;
}

const std::string& TSaveDialog::FileName() const { return impl_->file_name; }

}  // namespace kestrum::ui
