#include "app/application.h"

#include <exception>

#include "app/error_display.h"

namespace kestrum {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The title, the caption of every error box.
  setApplicationName(QStringLiteral("Kestrum"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowError(e.what());
  } catch (...) {
    ShowError("");
  }
  return false;
}

}  // namespace kestrum
