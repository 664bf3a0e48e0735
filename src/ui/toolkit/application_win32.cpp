#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <cstdlib>
#include <utility>

#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {
namespace {

std::string& Title() {
  static std::string title;
  return title;
}

// Whether TApplication::Run's loop runs now.
bool app_loop_running = false;

win32::TMessageFilter& MessageFilter() {
  static win32::TMessageFilter filter;
  return filter;
}

BOOL CALLBACK CollectEnabled(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(data);
  if (window != found->first && IsWindowVisible(window) && IsWindowEnabled(window)) {
    found->second.push_back(window);
  }
  return TRUE;
}

}  // namespace

namespace win32 {

bool PumpMessage(bool wait) {
  MSG message{};
  if (wait) {
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
  } else if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    return false;
  } else if (message.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(message.wParam));
    return false;
  }
  if (MessageFilter() && MessageFilter()(message)) return true;
  // Tab, Enter and Space in our windows the way dialogs have them.
  HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root != nullptr && WindowOfHandle(root) != nullptr && IsDialogMessageA(root, &message)) return true;
  TranslateMessage(&message);
  DispatchMessageA(&message);
  return true;
}

TMessageFilter SetMessageFilter(TMessageFilter filter) {
  std::swap(MessageFilter(), filter);
  return filter;
}

std::vector<HWND> DisableThreadWindows(HWND except) {
  std::pair<HWND, std::vector<HWND>> found{except, {}};
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&found));
  for (HWND window : found.second) EnableWindow(window, FALSE);
  return found.second;
}

void EnableWindows(const std::vector<HWND>& windows) {
  for (HWND window : windows) {
    if (IsWindow(window)) EnableWindow(window, TRUE);
  }
}

HWND HiddenOwner() {
  static const HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, Instance(), nullptr);
  return owner;
}

void EndLoop(int status) {
  if (app_loop_running) PostQuitMessage(status);
}

}  // namespace win32

struct TApplication::TImpl {
  bool ole = false;
};

// The common controls (tooltips) and OLE (the picture loader, the folder
// browser) for this thread; the program's own arguments are none of the system's.
TApplication::TApplication(const char* /*program*/, const std::string& title) : impl_(std::make_unique<TImpl>()) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
  impl_->ole = SUCCEEDED(OleInitialize(nullptr));
  Title() = title;
}

TApplication::~TApplication() {
  if (impl_->ole) OleUninitialize();
}

int TApplication::Run() {
  app_loop_running = true;
  MSG message{};
  while (true) {
    if (!win32::PumpMessage(true)) break;
  }
  // The WM_QUIT that ended the loop, posted again by the pump.
  PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  app_loop_running = false;
  return static_cast<int>(message.wParam);
}

std::string ApplicationTitle() { return Title(); }

void EndProgram(int status) { std::exit(status); }

// There is always a desktop to show windows on.
bool DisplayAvailable() { return true; }

// The show mode in the start-up information: 3 maximised, 7 minimised, anything else normal.
TShowMode StartShowMode() {
  STARTUPINFOA info{};
  info.cb = sizeof(info);
  GetStartupInfoA(&info);
  if ((info.dwFlags & STARTF_USESHOWWINDOW) == 0) return TShowMode::Normal;
  if (info.wShowWindow == SW_SHOWMAXIMIZED) return TShowMode::Maximized;
  if (info.wShowWindow == SW_SHOWMINNOACTIVE) return TShowMode::Minimized;
  return TShowMode::Normal;
}

}  // namespace kestrum::ui
