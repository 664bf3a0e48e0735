#include <QTimer>

#include "ui/guard.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {

struct TTimer::TImpl {
  QPointer<QTimer> timer;  // a child of the window's widget
};

TTimer::TTimer(TWindow& owner, const char* name, int interval_ms) : impl_(std::make_unique<TImpl>()) {
  impl_->timer = new QTimer(owner.Native().Widget);
  impl_->timer->setObjectName(QLatin1String(name));
  impl_->timer->setInterval(interval_ms);
  impl_->timer->setSingleShot(true);
  QObject::connect(impl_->timer, &QTimer::timeout, impl_->timer, [this] {
    if (OnTimer) Guarded(OnTimer);
  });
}

// The timer goes with this object, so that it never fires into a handler that is gone.
TTimer::~TTimer() { delete impl_->timer.data(); }

int TTimer::Interval() const { return impl_->timer->interval(); }

bool TTimer::Start() {
  impl_->timer->start();
  return impl_->timer->isActive();
}

void TTimer::Stop() { impl_->timer->stop(); }
bool TTimer::Active() const { return impl_->timer->isActive(); }

}  // namespace kestrum::ui
