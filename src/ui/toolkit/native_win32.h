// The Win32 backend's own pieces, shared by its files (and by the tests of
// its look): what stands behind the layer's objects, the window procedures'
// dispatch and the message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit.h"

namespace kestrum::ui {

// A window handle; a control's is destroyed with the control.
struct TNative {
  HWND Handle = nullptr;
  // What a notification from this child (WM_COMMAND's code) does; run behind the guard.
  std::function<void(WORD code)> OnCommand;
  // A GDI object that the control shows and owns (a picture's bitmap).
  HGDIOBJ Owned = nullptr;
  // An edit box's tooltip and its text, which the tooltip reads in place.
  HWND Tooltip = nullptr;
  std::string Hint;
  // Whether the pointer shows the pointing hand over the control.
  bool PointingHand = false;
};

namespace win32 {

HINSTANCE Instance();
// The program's one font: "ＭＳ Ｐゴシック", 12 pixels, Shift-JIS character set.
HFONT WindowFont();
std::string WindowText(HWND window);

// A new visible child control of `parent`'s client, named, placed, in the program's font.
std::unique_ptr<TNative> CreateChild(const TContainer& parent, const char* class_name, const char* name,
                                     const std::string& text, DWORD style, TRect bounds, DWORD ex_style = 0);
// The native of one of our child controls; null for any other window.
TNative* NativeOfHandle(HWND child);

// Names a window for tests and tools (the backend keeps a copy of the name);
// the name of a window, empty when it has none; takes the name off a window
// before it is destroyed.
void SetName(HWND window, const char* name);
std::string NameOf(HWND window);
void ForgetName(HWND window);

// Sends `child`'s parent the notification `code` (WM_COMMAND) from `child`,
// as the control itself does when the user clicks it.
void Notify(HWND child, WORD code);

// What a hook does with one of its window's messages: a result, which ends
// the message there, or nothing, which hands it on to the window's own
// procedure (as does a failure, which goes to the error display).
using TMessageHook = std::function<std::optional<LRESULT>(UINT message, WPARAM wparam, LPARAM lparam)>;
// Shows `hook` the messages of `window` (one of this thread's) before the
// window's own procedure, until the window is destroyed or RemoveHook is
// called with the same `id`; a window's hooks have ids of their own.
void AddHook(HWND window, UINT_PTR id, TMessageHook hook);
void RemoveHook(HWND window, UINT_PTR id);
// The id of a control's own hook.
inline constexpr UINT_PTR kControlHook = 1;

// WM_COMMAND from a child control or a menu to one of our windows: runs its
// handler behind the guard; false when no handler of ours takes it.
bool DispatchCommand(WPARAM wparam, LPARAM lparam);
// Registers a menu command's handler under a fresh command id, and forgets it.
UINT AddMenuCommand(std::function<void()>* handler);
void RemoveMenuCommand(UINT id);
// Runs the handler of the menu command `id` behind the guard; false when there is none.
bool DispatchMenuCommand(UINT id);

// The window behind one of our top-level handles; null for any other.
TWindow* WindowOfHandle(HWND window);

// Takes one message (waiting for one when `wait`) and dispatches it, through
// IsDialogMessageA for our windows (Tab, Enter, Space); false when none was
// there or it was WM_QUIT, which is posted again for the loop that owns it.
bool PumpMessage(bool wait);

// Makes `filter` the one that PumpMessage shows every message it takes
// (WM_QUIT aside) before anything else: true when the filter has taken the
// message, which then goes no further. Returns the filter it replaces;
// empty: none.
using TMessageFilter = std::function<bool(const MSG& message)>;
TMessageFilter SetMessageFilter(TMessageFilter filter);

// Disables every enabled top-level window of this thread but `except`, for a
// modal window; EnableWindows gives them back.
std::vector<HWND> DisableThreadWindows(HWND except);
void EnableWindows(const std::vector<HWND>& windows);

// The same for as long as it lives, around a system dialog or box, which
// itself disables only its owner `except`: no other window of the program
// takes input meanwhile.
class TDisabledWindows {
 public:
  explicit TDisabledWindows(HWND except) : windows_(DisableThreadWindows(except)) {}
  ~TDisabledWindows() { EnableWindows(windows_); }
  TDisabledWindows(const TDisabledWindows&) = delete;
  TDisabledWindows& operator=(const TDisabledWindows&) = delete;

 private:
  std::vector<HWND> windows_;
};

// A hidden top-level window that owns the dialogs given no owner, so that
// none of them has a task-bar button of its own.
HWND HiddenOwner();

// Resizes the frame of `window` so that its client area below the menu bar has `client`'s size.
void FitClient(HWND window, TSize client);

// Ends TApplication::Run with `status` when it runs; nothing otherwise.
void EndLoop(int status);

}  // namespace win32
}  // namespace kestrum::ui
