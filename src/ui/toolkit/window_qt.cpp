#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QPalette>
#include <QShowEvent>

#include "ui/toolkit/font_qt.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {
namespace {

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

TPoint TWindow::Position() const {
  const QPoint pos = impl_->frame.Widget->pos();
  return {pos.x(), pos.y()};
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

TNative& TWindow::Client() const { return impl_->client; }
TNative& TWindow::Native() const { return impl_->frame; }

}  // namespace kestrum::ui
