#include "app/error_display.h"

#include <ostream>

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "ui/path_text.h"

namespace kestrum {

std::string ErrorText(std::string_view message, const platform::TCodePage& code_page) {
  std::string text(message);
  const std::string_view last = code_page.LastChar(message);
  if (!last.empty() && (last.size() > 1 || static_cast<unsigned char>(last[0]) > '.')) text += '.';
  return text;
}

void ShowError(std::string_view message) {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  const std::string text = ErrorText(message, platform::CurrentCodePage());
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                  PathText(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName(QStringLiteral("ErrorBox"));
  // A message is never markup, whatever characters a path brings into it.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void ShowErrorOnConsole(std::string_view message, std::ostream& err) {
  err << ErrorText(message, platform::CurrentCodePage()) << '\n';
  err.flush();
}

}  // namespace kestrum
