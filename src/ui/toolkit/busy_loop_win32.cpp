#include <stdexcept>

#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {

struct TBusyLoop::TImpl {
  HWND window = nullptr;
  int tick_ms = 0;
  // Set by Quit; the loop waits on it along with its messages.
  HANDLE quit = nullptr;
};

namespace {

// The loop whose Run runs now; its tick is the one timer callback below.
TBusyLoop* running = nullptr;
UINT_PTR running_timer = 0;

bool InWindow(HWND target, HWND window) { return target != nullptr && (target == window || IsChild(window, target)); }

// The user's mouse and key input: in the client area, and on the menu bar
// in the frame (which may still be dragged by its title bar).
bool IsInput(const MSG& message) {
  if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) return true;
  if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) return true;
  if (message.message >= WM_NCMOUSEMOVE && message.message <= WM_NCXBUTTONDBLCLK) {
    return message.wParam == HTMENU || message.wParam == HTSYSMENU;
  }
  return false;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
  if (running != nullptr && id == running_timer && running->OnTick) Guarded(running->OnTick);
}

// For as long as it lives: the loop's filter, tick and hook on the window in
// place, and the previous filter and tick back afterwards.
class TRunning {
 public:
  TRunning(TBusyLoop& loop, HWND window, int tick_ms) : window_(window), outer_(running), outer_timer_(running_timer) {
    // First, since it alone may fail: a close request from outside (WM_CLOSE,
    // which the system's close command sends too) goes to the loop.
    win32::AddHook(window, HookId(), [&loop](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (message != WM_CLOSE) return std::nullopt;
      if (loop.OnCloseRequest) Guarded(loop.OnCloseRequest);
      return 0;
    });
    outer_filter_ = win32::SetMessageFilter([&loop, window](const MSG& message) {
      if (!IsInput(message) || !InWindow(message.hwnd, window)) return false;
      if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && loop.OnEscape) Guarded(loop.OnEscape);
      return true;
    });
    running = &loop;
    running_timer = SetTimer(nullptr, 0, static_cast<UINT>(tick_ms), Tick);
  }
  TRunning(const TRunning&) = delete;
  TRunning& operator=(const TRunning&) = delete;
  ~TRunning() {
    win32::RemoveHook(window_, HookId());
    if (running_timer != 0) KillTimer(nullptr, running_timer);
    running = outer_;
    running_timer = outer_timer_;
    win32::SetMessageFilter(std::move(outer_filter_));
  }

 private:
  // One hook per loop, so that a loop nested in another on the same window has its own.
  UINT_PTR HookId() const { return reinterpret_cast<UINT_PTR>(this); }

  HWND window_;
  TBusyLoop* outer_;
  UINT_PTR outer_timer_;
  win32::TMessageFilter outer_filter_;
};

}  // namespace

TBusyLoop::TBusyLoop(TWindow& window, int tick_ms) : impl_(std::make_unique<TImpl>()) {
  impl_->window = window.Native().Handle;
  impl_->tick_ms = tick_ms;
  impl_->quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (impl_->quit == nullptr) throw std::runtime_error("cannot create the busy loop's event");
}

TBusyLoop::~TBusyLoop() { CloseHandle(impl_->quit); }

void TBusyLoop::Run() {
  const TRunning running_now(*this, impl_->window, impl_->tick_ms);
  const auto quit_asked = [this] { return WaitForSingleObject(impl_->quit, 0) == WAIT_OBJECT_0; };
  while (!quit_asked()) {
    while (!quit_asked() && win32::PumpMessage(false)) {
    }
    if (quit_asked()) break;
    MSG quit{};
    if (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
      // The program is ending: no message is taken any more, only Quit is waited for.
      WaitForSingleObject(impl_->quit, INFINITE);
      break;
    }
    MsgWaitForMultipleObjectsEx(1, &impl_->quit, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

void TBusyLoop::Quit() { SetEvent(impl_->quit); }

}  // namespace kestrum::ui
