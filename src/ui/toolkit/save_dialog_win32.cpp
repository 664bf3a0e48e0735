#include <windows.h>
#include <commdlg.h>

#include <algorithm>

#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {

struct TSaveDialog::TImpl {
  HWND owner = nullptr;
  std::string file_name;
};

TSaveDialog::TSaveDialog(TWindow& owner, const char* name) : impl_(std::make_unique<TImpl>()) {
  impl_->owner = owner.Native().Handle;
  // The system's dialog carries no name of ours: a hook to give it one would
  // also bring back the old-style dialog on newer systems.
  static_cast<void>(name);
}

TSaveDialog::~TSaveDialog() = default;

// The system's defaults: no file types, no default extension, no question
// when the file exists; the read-only option hidden, the dialog resizable.
bool TSaveDialog::Execute() {
  std::string buffer(MAX_PATH + 1, '\0');
  impl_->file_name.copy(buffer.data(), std::min<std::size_t>(impl_->file_name.size(), MAX_PATH));
  OPENFILENAMEA info{};
  info.lStructSize = sizeof(info);
  info.hwndOwner = impl_->owner;
  info.lpstrFile = buffer.data();
  info.nMaxFile = MAX_PATH;
  info.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  {
    const win32::TDisabledWindows disabled(impl_->owner);
    if (!GetSaveFileNameA(&info)) return false;
  }
  impl_->file_name = buffer.c_str();
  return true;
}

const std::string& TSaveDialog::FileName() const { return impl_->file_name; }

}  // namespace kestrum::ui
