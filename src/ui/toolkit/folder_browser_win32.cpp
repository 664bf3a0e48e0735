#include <windows.h>
#include <shlobj.h>

#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {
namespace {

// Names the browser for tests and tools once it is up.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM) {
  try {
    if (message == BFFM_INITIALIZED) win32::SetName(window, "BrowseForFolder");
  } catch (...) {
    ShowFailure(std::current_exception());
  }
  return 0;
}

}  // namespace

// File-system folders only (the browser disables OK elsewhere), from the desktop.
std::string ChooseFolder(TWindow& owner, const std::string& title) {
  char display_name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = owner.Native().Handle;
  info.pidlRoot = nullptr;
  info.pszDisplayName = display_name;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseCallback;
  const std::vector<HWND> disabled = win32::DisableThreadWindows(info.hwndOwner);
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  win32::EnableWindows(disabled);
  if (chosen == nullptr) return {};
  char path[MAX_PATH] = {};
  const BOOL found = SHGetPathFromIDListA(chosen, path);
  CoTaskMemFree(chosen);
  return found ? std::string(path) : std::string();
}

}  // namespace kestrum::ui
