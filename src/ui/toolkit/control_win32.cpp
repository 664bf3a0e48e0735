/*
 * Gives each Win32 child control its window, its name and its command dispatch. CreateChild makes
 * the window with a fresh child id and the program font, and stores a pointer to the TNative and a
 * pooled copy of the name as window properties. Notifications come back through DispatchCommand,
 * which finds the TNative from the sender's handle and runs its OnCommand behind the guard.
 * AddHook installs the one subclass procedure per id, which owns its hook until RemoveHook or
 * WM_NCDESTROY deletes it. TControl reads its state straight from its window and removes both
 * properties before destroying it, so later lookups find nothing.
 */
#include <windows.h>
#include <commctrl.h>

#include <set>
#include <stdexcept>
#include <utility>

#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {
namespace win32 {
namespace {

// NativeOfHandle reads this property back; ~TControl removes it before destroying the window.
constexpr const char* kNativeProp = "KestrumNative";
constexpr const char* kNameProp = "KestrumName";

// Child ids start above the dialog commands (IDOK, IDCANCEL, ...), so that
// Enter's IDOK is never taken for a child's notification.
int NextChildId() {
  // One counter for all parents, so no two children share an id: the first child gets 100, the
  // next 101.
  static int next = 100;
  return next++;
}

// The one subclass procedure: a window's hook, then its own procedure.
LRESULT CALLBACK HookProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR data) {
  auto* const hook = reinterpret_cast<TMessageHook*>(data);
  // WM_NCDESTROY is the last message a window gets, so the hook is unhooked and freed here, and
  // the message still goes on to DefSubclassProc below.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, HookProc, id);
    delete hook;
  } else {
    try {
      // A hook that returns a value ends the message. When a hook throws, the failure is shown and
      // the message goes on to the window's own procedure.
      if (const std::optional<LRESULT> result = (*hook)(message, wparam, lparam)) return *result;
    } catch (...) {
      ShowFailure(std::current_exception());
    }
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  // One extra byte for the terminator that GetWindowTextA writes. The resize then trims the string
  // to the count actually copied, e.g. 5 characters give a size of 5.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), length + 1)));
  return text;
}

std::unique_ptr<TNative> CreateChild(const TContainer& parent, const char* class_name, const char* name,
                                     const std::string& text, DWORD style, TRect bounds, DWORD ex_style) {
  auto native = std::make_unique<TNative>();
  native->Handle = CreateWindowExA(ex_style, class_name, text.c_str(), WS_CHILD | WS_VISIBLE | style, bounds.Left,
                                   bounds.Top, bounds.Width, bounds.Height, parent.Client().Handle,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextChildId())), Instance(), nullptr);
  if (native->Handle == nullptr) throw std::runtime_error(std::string("cannot create the control ") + name);
  // The TNative stays at this address for as long as the returned unique_ptr owns it.
  SetPropA(native->Handle, kNativeProp, native.get());
  SetName(native->Handle, name);
  SendMessageA(native->Handle, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
  return native;
}

TNative* NativeOfHandle(HWND child) { return static_cast<TNative*>(GetPropA(child, kNativeProp)); }

void SetName(HWND window, const char* name) {
  // Each distinct name is stored once and never erased, so the pointer kept in the property stays
  // valid; a repeated name reuses the stored copy.
  static std::set<std::string> names;
  SetPropA(window, kNameProp, const_cast<char*>(names.insert(name).first->c_str()));
}

std::string NameOf(HWND window) {
  const auto* name = static_cast<const char*>(GetPropA(window, kNameProp));
  // A window never named, or one whose name was forgotten, gives an empty string.
  return name != nullptr ? name : "";
}

void ForgetName(HWND window) { RemovePropA(window, kNameProp); }

void Notify(HWND child, WORD code) {
  SendMessageA(GetParent(child), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), code), reinterpret_cast<LPARAM>(child));
}

bool DispatchCommand(WPARAM wparam, LPARAM lparam) {
  // A WM_COMMAND with a zero lparam comes from a menu or an accelerator, not from a control.
  if (lparam == 0) return false;
  TNative* native = NativeOfHandle(reinterpret_cast<HWND>(lparam));
  if (native == nullptr || !native->OnCommand) return false;
  // HIWORD(wparam) is the notification code the child sent, e.g. EN_CHANGE from an edit box.
  Guarded([&] { native->OnCommand(HIWORD(wparam)); });
  return true;
}

void AddHook(HWND window, UINT_PTR id, TMessageHook hook) {
  // The unique_ptr frees the hook if SetWindowSubclass fails; once the call succeeds, HookProc or
  // RemoveHook deletes it.
  auto owned = std::make_unique<TMessageHook>(std::move(hook));
  if (!SetWindowSubclass(window, HookProc, id, reinterpret_cast<DWORD_PTR>(owned.get()))) {
    throw std::runtime_error("cannot hook the window " + NameOf(window));
  }
  owned.release();
}

void RemoveHook(HWND window, UINT_PTR id) {
  DWORD_PTR data = 0;
  // Nothing happens when no hook with this id is installed, so a second call does nothing.
  if (!GetWindowSubclass(window, HookProc, id, &data)) return;
  RemoveWindowSubclass(window, HookProc, id);
  delete reinterpret_cast<TMessageHook*>(data);
}

}  // namespace win32

TControl::TControl(std::unique_ptr<TNative> native) : native_(std::move(native)) {}

// The window goes with the control, so that no notification of it reaches a
// handler of a control that is gone; a parent destroyed first took it along.
TControl::~TControl() {
  // If a parent was destroyed first, the handle is already gone and only the owned GDI object is
  // released.
  if (IsWindow(native_->Handle)) {
    RemovePropA(native_->Handle, win32::kNativeProp);
    win32::ForgetName(native_->Handle);
    DestroyWindow(native_->Handle);
  }
  if (native_->Owned != nullptr) DeleteObject(native_->Owned);
}

TRect TControl::Bounds() const {
  RECT r{};
  GetWindowRect(native_->Handle, &r);
  // GetWindowRect gives screen coordinates; mapping both corners to the parent gives the position
  // in the parent's client area.
  MapWindowPoints(HWND_DESKTOP, GetParent(native_->Handle), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool TControl::Visible() const { return IsWindowVisible(native_->Handle) != FALSE; }

void TControl::SetVisible(bool visible) { ShowWindow(native_->Handle, visible ? SW_SHOW : SW_HIDE); }

bool TControl::Enabled() const { return IsWindowEnabled(native_->Handle) != FALSE; }

// A hidden control is left out of the focus order.
bool TControl::TakesFocus() const {
  const auto style = static_cast<DWORD>(GetWindowLongA(native_->Handle, GWL_STYLE));
  return (style & WS_TABSTOP) != 0 && (style & WS_VISIBLE) != 0;
}

bool TControl::Focused() const { return GetFocus() == native_->Handle; }

void TControl::SetFocus() { ::SetFocus(native_->Handle); }

}  // namespace kestrum::ui
