/*
 * Wraps a Qt push button as TButton: its clicked signal runs OnClick, then closes the dialog
 * holding it with the modal result.
 */
#include <QDialog>
#include <QPushButton>

#include "ui/guard.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {
namespace {

QPushButton* Button(const TControl& control) { return static_cast<QPushButton*>(qt::WidgetOf(control)); }

}  // namespace

TButton::TButton(TContainer& parent, const char* name, const std::string& caption, TRect bounds)
    : TControl(qt::NativeOf(qt::Place(new QPushButton(qt::Text(caption), qt::ParentOf(parent)), name, bounds))) {
  QPushButton* button = Button(*this);
  // Enter presses it while it has the focus; it never becomes a default button.
  button->setAutoDefault(true);
  QObject::connect(button, &QPushButton::clicked, button, [this] {
    if (OnClick) Guarded(OnClick);
    // A zero modal result leaves the window open.
    if (modal_result_ == 0) return;
    // A window that is not a QDialog ignores the result.
    if (auto* dialog = qobject_cast<QDialog*>(qt::WidgetOf(*this)->window())) dialog->done(modal_result_);
  });
}

std::string TButton::Caption() const { return qt::Bytes(Button(*this)->text()); }
// Goes through the clicked signal, so it acts just like the user's press.
void TButton::Click() { Button(*this)->click(); }

}  // namespace kestrum::ui
