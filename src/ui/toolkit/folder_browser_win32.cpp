#include <windows.h>
#include <shlobj.h>

#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {
// File-system folders only (the browser disables OK elsewhere), from the
// desktop, with the browser's own first selection (no callback). Nothing
// when the shell's allocator is missing or the user cancels; nothing either
// when the chosen item has no path, rather than its display name.
std::string ChooseFolder(TWindow& owner, const std::string& title) {
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || allocator == nullptr) return {};
  char path[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = owner.Native().Handle;
  info.pidlRoot = nullptr;
  info.pszDisplayName = path;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = nullptr;
  info.lParam = 0;
  LPITEMIDLIST chosen = nullptr;
  {
    const win32::TDisabledWindows disabled(info.hwndOwner);
    chosen = SHBrowseForFolderA(&info);
  }
  std::string result;
  if (chosen != nullptr) {
    if (SHGetPathFromIDListA(chosen, path)) result = path;
    allocator->Free(chosen);
  }
  allocator->Release();
  return result;
}

}  // namespace kestrum::ui
