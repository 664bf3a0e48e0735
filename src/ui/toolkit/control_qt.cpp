#include <QApplication>

#include "platform/local_text.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {

namespace qt {

QWidget* WidgetOf(const TControl& control) { return control.Native().Widget; }
QWidget* WidgetOf(const TWindow& window) { return window.Native().Widget; }

std::unique_ptr<TNative> NativeOf(QWidget* widget) {
  auto native = std::make_unique<TNative>();
  native->Widget = widget;
  return native;
}

}  // namespace qt

TControl::TControl(std::unique_ptr<TNative> native) : native_(std::move(native)) {}

// The widget goes with the control, so that no signal of it reaches a handler of a control that is gone.
TControl::~TControl() { delete native_->Widget.data(); }

TRect TControl::Bounds() const {
  const QRect r = native_->Widget->geometry();
  return {r.left(), r.top(), r.width(), r.height()};
}

bool TControl::Visible() const { return native_->Widget->isVisible(); }

void TControl::SetVisible(bool visible) { native_->Widget->setVisible(visible); }

bool TControl::Enabled() const { return native_->Widget->isEnabled(); }

// A hidden control is left out of the focus order.
bool TControl::TakesFocus() const {
  return (native_->Widget->focusPolicy() & Qt::TabFocus) != 0 && !native_->Widget->isHidden();
}

bool TControl::Focused() const { return QApplication::focusWidget() == native_->Widget; }

void TControl::SetFocus() { native_->Widget->setFocus(Qt::OtherFocusReason); }

}  // namespace kestrum::ui
