#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {

// The system's box (MB_OK | MB_ICONERROR) over the active window; every
// other window of the program is disabled while it is open.
void ShowErrorBox(const std::string& text, const std::string& caption) {
  HWND parent = GetActiveWindow();
  const win32::TDisabledWindows disabled(parent);
  MessageBoxA(parent, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

void ReleaseMouseCapture() {
  if (GetCapture() != nullptr) ReleaseCapture();
}

}  // namespace kestrum::ui
