/*
 * Shows the wait cursor through Qt's stack of override cursors: each TBusyCursor pushes one and
 * pops it when destroyed.
 */
#include <QApplication>

#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {

TBusyCursor::TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }
bool TBusyCursor::Shown() { return QApplication::overrideCursor() != nullptr; }

}  // namespace kestrum::ui
