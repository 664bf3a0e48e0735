#include <windows.h>
#include <shellapi.h>

#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {

// The shell's "Open" with show command 5 (SW_SHOW); its answer is not looked at.
void ShellOpen(TWindow& owner, const std::string& target) {
  ShellExecuteA(owner.Native().Handle, "Open", target.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace kestrum::ui
