/*
 * Backs TLabel with a QLabel that never takes focus and is widened to its caption once, at
 * construction.
 */
#include <QLabel>

#include "ui/toolkit/font_qt.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {

TLabel::TLabel(TContainer& parent, const char* name, const std::string& caption, TRect bounds)
    : TControl(qt::NativeOf(qt::Place(new QLabel(qt::Text(caption), qt::ParentOf(parent)), name, bounds))) {
  auto* label = static_cast<QLabel*>(qt::WidgetOf(*this));
  // Keeps the label out of keyboard focus and the Tab order.
  label->setFocusPolicy(Qt::NoFocus);
  FitToText(label);
}

std::string TLabel::Caption() const { return qt::Bytes(static_cast<QLabel*>(qt::WidgetOf(*this))->text()); }

}  // namespace kestrum::ui
