#include <cstddef>
#include <stdexcept>

#include "ui/guard.h"
#include "ui/place.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {
namespace {

constexpr const char* kWindowClass = "KestrumWindow";
constexpr const char* kWindowProp = "KestrumWindow";
constexpr const char* kWindowStateProp = "KestrumWindowImpl";

// The frame: fixed, its title bar showing the caption only; a single border
// for the main window, a dialog frame for a dialog.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS;
DWORD ExStyleOf(TWindowKind kind) {
  const DWORD frame = kind == TWindowKind::Dialog ? WS_EX_DLGMODALFRAME : 0;
  return frame | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void RegisterWindowClass() {
  static const bool registered = [] {
    // The program's icon for the task-bar button (the title bar shows none).
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = WindowProc;
    window_class.hIcon = LoadIconA(win32::Instance(), "MAINICON");
    window_class.hIconSm = static_cast<HICON>(LoadImageA(win32::Instance(), "MAINICON", IMAGE_ICON, 16, 16, 0));
    window_class.hInstance = win32::Instance();
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    window_class.lpszClassName = kWindowClass;
    return RegisterClassExA(&window_class) != 0;
  }();
  if (!registered) throw std::runtime_error("cannot register the window class");
}

// The first control of `window` that takes the focus.
HWND FirstTabItem(HWND window) {
  HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
  return first != nullptr && IsChild(window, first) ? first : nullptr;
}

// Presses the focused push button (Enter): the system's dialog handling
// asks the window for IDOK instead.
void ClickFocusedButton(HWND window) {
  HWND focus = GetFocus();
  if (focus == nullptr || !IsChild(window, focus)) return;
  char class_name[16] = {};
  GetClassNameA(focus, class_name, sizeof(class_name));
  const auto type = static_cast<DWORD>(GetWindowLongA(focus, GWL_STYLE)) & BS_TYPEMASK;
  if (lstrcmpiA(class_name, "BUTTON") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
    win32::Notify(focus, BN_CLICKED);
  }
}

// What the window procedure needs of a window.
struct TWindowState {
  TWindowKind kind = TWindowKind::Main;
  bool white = false;
  HBRUSH white_brush = nullptr;
  // The control that had the focus when the window lost the activation.
  HWND last_focus = nullptr;
};

}  // namespace

struct TWindow::TImpl : TWindowState {
  TNative frame;
  // ShowModal's state.
  bool modal = false;
  bool ended = false;
  int result = 0;
  std::vector<HWND> disabled;
};

namespace {

TWindowState* ImplOf(HWND window);

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    TWindow* self = win32::WindowOfHandle(window);
    switch (message) {
      case WM_COMMAND:
        if (win32::DispatchCommand(wparam, lparam)) return 0;
        if (lparam == 0 && HIWORD(wparam) == 0 && win32::DispatchMenuCommand(LOWORD(wparam))) return 0;
        if (lparam == 0 && LOWORD(wparam) == IDOK) {
          ClickFocusedButton(window);
          return 0;
        }
        if (lparam == 0 && LOWORD(wparam) == IDCANCEL) return 0;  // Escape does nothing
        break;
      case WM_CLOSE:
        // A close request from outside: the main window closes, a dialog refuses.
        if (self != nullptr && ImplOf(window)->kind == TWindowKind::Main) self->Close();
        return 0;
      case WM_GETFONT:
        // The window's own font is the program's one font, as its controls' is.
        return reinterpret_cast<LRESULT>(win32::WindowFont());
      case WM_SETCURSOR:
        if (TBusyCursor::Shown()) {
          SetCursor(LoadCursorA(nullptr, IDC_WAIT));
          return TRUE;
        }
        break;
      case WM_ACTIVATE:
        if (self != nullptr) {
          TWindowState* impl = ImplOf(window);
          if (LOWORD(wparam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(window, focus)) impl->last_focus = focus;
          } else if (HIWORD(wparam) == 0) {
            HWND focus = impl->last_focus != nullptr && IsWindow(impl->last_focus) ? impl->last_focus
                                                                                   : FirstTabItem(window);
            if (focus != nullptr) SetFocus(focus);
            return 0;
          }
        }
        break;
      case WM_ERASEBKGND:
        if (self != nullptr && ImplOf(window)->white) {
          RECT r{};
          GetClientRect(window, &r);
          FillRect(reinterpret_cast<HDC>(wparam), &r, ImplOf(window)->white_brush);
          return 1;
        }
        break;
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
        if (self != nullptr && ImplOf(window)->white) {
          SetBkColor(reinterpret_cast<HDC>(wparam), RGB(255, 255, 255));
          return reinterpret_cast<LRESULT>(ImplOf(window)->white_brush);
        }
        break;
      default:
        break;
    }
  } catch (...) {
    ShowFailure(std::current_exception());
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

namespace win32 {

TWindow* WindowOfHandle(HWND window) {
  return window != nullptr ? static_cast<TWindow*>(GetPropA(window, kWindowProp)) : nullptr;
}

void FitClient(HWND window, TSize client) {
  RECT inside{};
  GetClientRect(window, &inside);
  RECT outside{};
  GetWindowRect(window, &outside);
  const int width = outside.right - outside.left + client.Width - inside.right;
  const int height = outside.bottom - outside.top + client.Height - inside.bottom;
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace win32

namespace {

TWindowState* ImplOf(HWND window) {
  return static_cast<TWindowState*>(GetPropA(window, kWindowStateProp));
}

}  // namespace

TWindow::TWindow(TWindowKind kind, const char* name, const std::string& caption, TSize client, TPoint position,
                 TWindow* owner)
    : impl_(std::make_unique<TImpl>()) {
  RegisterWindowClass();
  impl_->kind = kind;
  const bool menu = kind == TWindowKind::Main;
  RECT frame{0, 0, client.Width, client.Height};
  const DWORD ex_style = ExStyleOf(kind);
  AdjustWindowRectEx(&frame, kStyle, menu ? TRUE : FALSE, ex_style);
  // A dialog is owned, by its owner or the hidden one: no task-bar button of its own.
  HWND owner_handle = owner != nullptr ? owner->Native().Handle : (menu ? nullptr : win32::HiddenOwner());
  impl_->frame.Handle = CreateWindowExA(ex_style, kWindowClass, caption.c_str(), kStyle, position.X, position.Y,
                                        frame.right - frame.left, frame.bottom - frame.top, owner_handle, nullptr,
                                        win32::Instance(), nullptr);
  if (impl_->frame.Handle == nullptr) throw std::runtime_error(std::string("cannot create the window ") + name);
  SetPropA(impl_->frame.Handle, kWindowProp, this);
  SetPropA(impl_->frame.Handle, kWindowStateProp, static_cast<TWindowState*>(impl_.get()));
  win32::SetName(impl_->frame.Handle, name);
  win32::FitClient(impl_->frame.Handle, client);
}

TWindow::~TWindow() {
  if (impl_->modal) EndModal(0);
  HWND window = impl_->frame.Handle;
  RemovePropA(window, kWindowProp);
  RemovePropA(window, kWindowStateProp);
  win32::ForgetName(window);
  DestroyWindow(window);
  if (impl_->white_brush != nullptr) DeleteObject(impl_->white_brush);
}

std::string TWindow::Caption() const { return win32::WindowText(impl_->frame.Handle); }

void TWindow::SetCaption(const std::string& caption) { SetWindowTextA(impl_->frame.Handle, caption.c_str()); }

TSize TWindow::ClientSize() const {
  RECT r{};
  GetClientRect(impl_->frame.Handle, &r);
  return {r.right, r.bottom};
}

std::optional<TPoint> TWindow::Position() const {
  RECT r{};
  if (IsIconic(impl_->frame.Handle) || IsZoomed(impl_->frame.Handle)) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(impl_->frame.Handle, &placement);
    r = placement.rcNormalPosition;
  } else {
    GetWindowRect(impl_->frame.Handle, &r);
  }
  return TPoint{r.left, r.top};
}

void TWindow::SetPosition(TPoint position) {
  SetWindowPos(impl_->frame.Handle, nullptr, position.X, position.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWindow::SetWhiteBackground() {
  impl_->white = true;
  if (impl_->white_brush == nullptr) impl_->white_brush = CreateSolidBrush(RGB(255, 255, 255));
  InvalidateRect(impl_->frame.Handle, nullptr, TRUE);
}

void TWindow::Show(TShowMode mode) {
  HWND window = impl_->frame.Handle;
  // A hidden window has its frame already; a minimized or maximized one keeps
  // its normal place as it is.
  if (IsIconic(window) == FALSE && IsZoomed(window) == FALSE) {
    RECT r{};
    GetWindowRect(window, &r);
    const TPoint place = PlaceOnScreens({r.left, r.top, r.right - r.left, r.bottom - r.top}, ScreenAreas());
    if (place != TPoint{r.left, r.top}) SetPosition(place);
  }
  switch (mode) {
    case TShowMode::Minimized:
      ShowWindow(window, SW_SHOWMINNOACTIVE);
      break;
    case TShowMode::Maximized:
      ShowWindow(window, SW_SHOWMAXIMIZED);
      break;
    case TShowMode::Normal:
      ShowWindow(window, SW_SHOWNORMAL);
      break;
  }
  UpdateWindow(window);
  if (mode != TShowMode::Minimized) {
    impl_->last_focus = nullptr;
    if (HWND first = FirstTabItem(window)) SetFocus(first);
  }
}

bool TWindow::Visible() const { return IsWindowVisible(impl_->frame.Handle) != FALSE; }

namespace {

// The most monitors told: the vector is made that large beforehand, so that
// nothing allocates (and nothing throws) inside the system's callback.
constexpr std::size_t kMostMonitors = 64;

// Adds a monitor's work area (without the task bar) to the vector at `areas`,
// while it has room.
BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC /*dc*/, LPRECT /*bounds*/, LPARAM areas) {
  auto& found = *reinterpret_cast<std::vector<TRect>*>(areas);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoA(monitor, &info) != FALSE) {
    const RECT& work = info.rcWork;
    found.push_back({work.left, work.top, work.right - work.left, work.bottom - work.top});
  }
  return found.size() < found.capacity() ? TRUE : FALSE;
}

}  // namespace

std::vector<TRect> ScreenAreas() {
  std::vector<TRect> areas;
  areas.reserve(kMostMonitors);
  EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&areas));
  return areas;
}

void TWindow::Close() {
  if (impl_->kind == TWindowKind::Dialog) {
    EndModal(0);
    ShowWindow(impl_->frame.Handle, SW_HIDE);
    return;
  }
  ShowWindow(impl_->frame.Handle, SW_HIDE);
  win32::EndLoop(0);
}

int TWindow::ShowModal() {
  if (impl_->kind != TWindowKind::Dialog || impl_->modal) return 0;
  HWND window = impl_->frame.Handle;
  impl_->disabled = win32::DisableThreadWindows(window);
  impl_->modal = true;
  impl_->ended = false;
  impl_->result = 0;
  ShowWindow(window, SW_SHOWNORMAL);
  impl_->last_focus = nullptr;
  if (HWND first = FirstTabItem(window)) SetFocus(first);
  while (!impl_->ended) {
    if (!win32::PumpMessage(true)) break;  // WM_QUIT: the loop above ends too
  }
  if (!impl_->ended) EndModal(0);
  return impl_->result;
}

// The windows come back before this one hides, so that the activation goes back to them.
void TWindow::EndModal(int result) {
  impl_->result = result;
  impl_->ended = true;
  if (impl_->modal) {
    impl_->modal = false;
    win32::EnableWindows(impl_->disabled);
    impl_->disabled.clear();
  }
  ShowWindow(impl_->frame.Handle, SW_HIDE);
}

void TWindow::FocusNext() {
  HWND window = impl_->frame.Handle;
  HWND focus = GetFocus();
  HWND next = GetNextDlgTabItem(window, focus != nullptr && IsChild(window, focus) ? focus : nullptr, FALSE);
  if (next != nullptr) SetFocus(next);
}

TNative& TWindow::Client() const { return impl_->frame; }
TNative& TWindow::Native() const { return impl_->frame; }

}  // namespace kestrum::ui
