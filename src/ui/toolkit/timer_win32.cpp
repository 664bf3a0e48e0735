#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {

struct TTimer::TImpl {
  HWND window = nullptr;
  int interval = 0;
  bool active = false;
};

namespace {

// The timer's id is its object's address; it is disarmed before the handler
// runs, so that it fires once per Start.
void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto* timer = reinterpret_cast<TTimer*>(id);
  timer->Stop();
  if (timer->OnTimer) Guarded(timer->OnTimer);
}

}  // namespace

TTimer::TTimer(TWindow& owner, const char* /*name*/, int interval_ms) : impl_(std::make_unique<TImpl>()) {
  impl_->window = owner.Native().Handle;
  impl_->interval = interval_ms;
}

// The timer goes with this object, so that it never fires into a handler that is gone.
TTimer::~TTimer() { Stop(); }

int TTimer::Interval() const { return impl_->interval; }

bool TTimer::Start() {
  impl_->active = SetTimer(impl_->window, reinterpret_cast<UINT_PTR>(this), static_cast<UINT>(impl_->interval),
                           TimerProc) != 0;
  return impl_->active;
}

void TTimer::Stop() {
  if (impl_->active) KillTimer(impl_->window, reinterpret_cast<UINT_PTR>(this));
  impl_->active = false;
}

bool TTimer::Active() const { return impl_->active; }

}  // namespace kestrum::ui
