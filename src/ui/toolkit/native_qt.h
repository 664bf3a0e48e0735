// The Qt backend's own pieces, shared by its files (and by the tests of its
// look): what stands behind the layer's objects, and text between bytes and Qt.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

#include "platform/text_qt.h"
#include "ui/toolkit.h"

namespace kestrum::ui {

// A widget; a control's is deleted with the control.
struct TNative {
  QPointer<QWidget> Widget;
};

namespace qt {

// Text between the locale's bytes and Qt, the platform layer's.
using platform::qt::Bytes;
using platform::qt::Text;

// The widget behind a control or a window.
QWidget* WidgetOf(const TControl& control);
QWidget* WidgetOf(const TWindow& window);

// A new control's widget: named, placed, in the parent's font.
template <typename T>
T* Place(T* widget, const char* name, TRect bounds) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
  return widget;
}

// The parent widget for a new child of `parent`.
inline QWidget* ParentOf(const TContainer& parent) { return parent.Client().Widget; }

// The native of a new control.
std::unique_ptr<TNative> NativeOf(QWidget* widget);

}  // namespace qt
}  // namespace kestrum::ui
