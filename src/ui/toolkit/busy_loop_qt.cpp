#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <atomic>

#include "ui/guard.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {
namespace {

// Whether `event` is the user's mouse or key input (what the window's
// controls would act on).
bool IsInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// Sees every event of the application before its receiver: drops the
// input meant for the window or its controls, and turns Escape and the
// window's close into the loop's handlers.
class TInputFilter : public QObject {
 public:
  TInputFilter(QWidget* frame, TBusyLoop& loop) : frame_(frame), loop_(loop) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (frame_.isNull() || !Ours(watched)) return false;
    if (event->type() == QEvent::Close) {
      // The widget's own close event; the window system's goes to its window first.
      if (watched != frame_.data()) return false;
      event->ignore();
      if (loop_.OnCloseRequest) Guarded(loop_.OnCloseRequest);
      return true;
    }
    if (!IsInput(*event)) return false;
    if (event->type() == QEvent::ShortcutOverride) {
      // Taken as the focused control's own key: no shortcut runs for it.
      event->accept();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      if (loop_.OnEscape) Guarded(loop_.OnEscape);
    }
    return true;
  }

 private:
  // The window, a widget in it, or the window system's window behind it.
  bool Ours(QObject* object) const {
    if (object->isWidgetType()) return static_cast<QWidget*>(object)->window() == frame_.data();
    return object == frame_->windowHandle();
  }

  QPointer<QWidget> frame_;
  TBusyLoop& loop_;
};

}  // namespace

struct TBusyLoop::TImpl {
  QPointer<QWidget> frame;
  int tick_ms = 0;
  QEventLoop loop;
  std::atomic<bool> quit{false};
};

TBusyLoop::TBusyLoop(TWindow& window, int tick_ms) : impl_(std::make_unique<TImpl>()) {
  impl_->frame = qt::WidgetOf(window);
  impl_->tick_ms = tick_ms;
}

TBusyLoop::~TBusyLoop() = default;

void TBusyLoop::Run() {
  TInputFilter filter(impl_->frame, *this);
  QTimer tick;
  tick.setInterval(impl_->tick_ms);
  QObject::connect(&tick, &QTimer::timeout, &tick, [this] {
    if (OnTick) Guarded(OnTick);
  });
  qApp->installEventFilter(&filter);
  tick.start();
  // A Quit before this point left its call to quit() queued for the loop.
  if (!impl_->quit.load()) impl_->loop.exec();
  tick.stop();
  qApp->removeEventFilter(&filter);
}

// Posted to the loop's thread, where the loop object lives.
void TBusyLoop::Quit() {
  impl_->quit.store(true);
  QMetaObject::invokeMethod(&impl_->loop, "quit", Qt::QueuedConnection);
}

}  // namespace kestrum::ui
