#include <QApplication>
#include <QMessageBox>

#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {

void ShowErrorBox(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Critical, qt::Text(caption), qt::Text(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName(QStringLiteral("ErrorBox"));
  // A message is never markup, whatever characters a path brings into it.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void ReleaseMouseCapture() {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

}  // namespace kestrum::ui
