#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include "ui/place.h"
#include "ui/toolkit/font_qt.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {
namespace {

// Whether the platform tells and takes a top-level window's place: Wayland
// does neither (the toolkit's position there is a guess of its own).
bool PlacesKnown() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Moves `frame` onto the screens where its frame, as far as it is known,
// would not lie wholly on them. Before the window manager has framed it,
// its frame is its inside.
void BringOntoScreens(QWidget* frame) {
  const QWindow* window = frame->windowHandle();
  const QMargins margins = window != nullptr ? window->frameMargins() : QMargins();
  const QSize size = frame->size().grownBy(margins);
  const QPoint corner = frame->pos();
  const TPoint place = PlaceOnScreens({corner.x(), corner.y(), size.width(), size.height()}, ScreenAreas());
  if (place != TPoint{corner.x(), corner.y()}) frame->move(place.X, place.Y);
}

// Brings a window shown before its frame was known onto the screens once
// more when it is first exposed: by then the window manager has framed it.
class TPlaceWhenFramed : public QObject {
 public:
  explicit TPlaceWhenFramed(QWidget* frame) : QObject(frame), frame_(frame) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      deleteLater();
      BringOntoScreens(frame_);
    }
    return false;
  }

 private:
  QWidget* frame_;
};

// Gives the focus to the first widget of `window`'s focus chain that takes it.
void FocusFirst(QWidget* window) {
  for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisibleTo(window) && w->isEnabled() && w->window() == window) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

// The main window: a fixed frame whose title bar shows the caption only.
class TMainWindow : public QMainWindow {
 public:
  TMainWindow()
      : QMainWindow(nullptr,
                    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) FocusFirst(this);
  }
};

// A dialog that only EndModal closes.
class TDialogWindow : public QDialog {
 public:
  explicit TDialogWindow(QWidget* owner)
      : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}
  // Escape and the window manager's close request leave the box open.
  void reject() override {}

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FocusFirst(this);
  }
};

}  // namespace

struct TWindow::TImpl {
  TNative frame;   // the top-level widget, owned here
  TNative client;  // where the controls go
  QPointer<QObject> place_when_framed;  // while one waits for the first exposure
};

TWindow::TWindow(TWindowKind kind, const char* name, const std::string& caption, TSize client, TPoint position,
                 TWindow* owner)
    : impl_(std::make_unique<TImpl>()) {
  QWidget* frame = nullptr;
  if (kind == TWindowKind::Main) {
    auto* main = new TMainWindow;
    auto* inside = new QWidget(main);
    inside->setObjectName(QStringLiteral("client"));
    inside->setFixedSize(client.Width, client.Height);
    main->setCentralWidget(inside);
    main->layout()->setSizeConstraint(QLayout::SetFixedSize);
    impl_->client.Widget = inside;
    frame = main;
  } else {
    auto* dialog = new TDialogWindow(owner != nullptr ? owner->Native().Widget.data() : nullptr);
    dialog->setFixedSize(client.Width, client.Height);
    impl_->client.Widget = dialog;
    frame = dialog;
  }
  impl_->frame.Widget = frame;
  frame->setObjectName(QLatin1String(name));
  frame->setWindowTitle(qt::Text(caption));
  frame->setFont(WindowFont());
  // An explicit place keeps a dialog from being centred over its owner.
  frame->move(position.X, position.Y);
}

TWindow::~TWindow() { delete impl_->frame.Widget.data(); }

std::string TWindow::Caption() const { return qt::Bytes(impl_->frame.Widget->windowTitle()); }

void TWindow::SetCaption(const std::string& caption) { impl_->frame.Widget->setWindowTitle(qt::Text(caption)); }

TSize TWindow::ClientSize() const {
  const QSize size = impl_->client.Widget->size();
  return {size.width(), size.height()};
}

std::optional<TPoint> TWindow::Position() const {
  if (!PlacesKnown()) return std::nullopt;
  const QPoint pos = impl_->frame.Widget->pos();
  return TPoint{pos.x(), pos.y()};
}

void TWindow::SetPosition(TPoint position) { impl_->frame.Widget->move(position.X, position.Y); }

void TWindow::SetWhiteBackground() {
  QWidget* frame = impl_->frame.Widget;
  QPalette white = frame->palette();
  white.setColor(QPalette::Window, Qt::white);
  frame->setPalette(white);
  frame->setAutoFillBackground(true);
}

void TWindow::Show(TShowMode mode) {
  QWidget* frame = impl_->frame.Widget;
  // The window takes its final size before it is first shown: a resize of
  // the created window would make the toolkit put the window's inside, not
  // its frame, at the position, and the window would creep up by its title
  // bar at every start.
  frame->ensurePolished();
  if (frame->layout() != nullptr) frame->layout()->activate();
  if (PlacesKnown()) {
    BringOntoScreens(frame);
    const bool unframed = frame->windowHandle() == nullptr || frame->windowHandle()->frameMargins().isNull();
    if (unframed && impl_->place_when_framed.isNull()) {
      // Makes the platform's window, whose exposure is watched.
      static_cast<void>(frame->winId());
      impl_->place_when_framed = new TPlaceWhenFramed(frame);
      frame->windowHandle()->installEventFilter(impl_->place_when_framed);
    }
  }
  switch (mode) {
    case TShowMode::Minimized:
      frame->showMinimized();
      break;
    case TShowMode::Maximized:
      frame->showMaximized();
      break;
    case TShowMode::Normal:
      frame->show();
      break;
  }
}

bool TWindow::Visible() const { return impl_->frame.Widget->isVisible(); }

void TWindow::Close() {
  QWidget* frame = impl_->frame.Widget;
  // A dialog refuses a close request; this one is ours.
  if (qobject_cast<QDialog*>(frame) != nullptr) {
    frame->hide();
  } else {
    frame->close();
  }
}

int TWindow::ShowModal() {
  auto* dialog = qobject_cast<QDialog*>(impl_->frame.Widget.data());
  if (dialog == nullptr) return 0;
  dialog->setWindowModality(Qt::ApplicationModal);
  return dialog->exec();
}

void TWindow::EndModal(int result) {
  if (auto* dialog = qobject_cast<QDialog*>(impl_->frame.Widget.data())) dialog->done(result);
}

void TWindow::FocusNext() {
  QWidget* focus = impl_->frame.Widget->focusWidget();
  if (focus == nullptr) return;
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(focus, &tab);
}

std::vector<TRect> ScreenAreas() {
  std::vector<TRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    areas.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  return areas;
}

TNative& TWindow::Client() const { return impl_->client; }
TNative& TWindow::Native() const { return impl_->frame; }

}  // namespace kestrum::ui
