/*
 * Backs TEdit with a QLineEdit placed in the parent's client widget, whose text and tooltip carry
 * the box's text and hint through the platform's text conversions. A TDoubleClickFilter, a child
 * of the line edit and so deleted with it, watches its events and runs the control's OnDblClick.
 */
#include <QEvent>
#include <QLineEdit>

#include "ui/guard.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {
namespace {

QLineEdit* Edit(const TControl& control) { return static_cast<QLineEdit*>(qt::WidgetOf(control)); }

// Turns a double-click on the box into its handler.
class TDoubleClickFilter : public QObject {
 public:
  TDoubleClickFilter(QLineEdit* edit, std::function<void()>& handler) : QObject(edit), handler_(handler) {
    edit->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick && handler_) Guarded(handler_);
    // The event is not consumed, so the line edit still handles the double-click itself.
    return QObject::eventFilter(watched, event);
  }

 private:
  // A reference to the TEdit's own member, so a handler set after construction is the one that
  // runs.
  std::function<void()>& handler_;
};

}  // namespace

TEdit::TEdit(TContainer& parent, const char* name, const std::string& text, TRect bounds)
    : TControl(qt::NativeOf(qt::Place(new QLineEdit(qt::Text(text), qt::ParentOf(parent)), name, bounds))) {
  new TDoubleClickFilter(Edit(*this), OnDblClick);
}

std::string TEdit::Text() const { return qt::Bytes(Edit(*this)->text()); }
void TEdit::SetText(const std::string& text) { Edit(*this)->setText(qt::Text(text)); }
std::string TEdit::Hint() const { return qt::Bytes(Edit(*this)->toolTip()); }
void TEdit::SetHint(const std::string& hint) { Edit(*this)->setToolTip(qt::Text(hint)); }

}  // namespace kestrum::ui
