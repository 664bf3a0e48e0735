#include "app/application.h"

#include "app/error_display.h"
#include "ui/guard.h"

namespace kestrum {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The title, the caption of every error box.
  setApplicationName(QStringLiteral("Kestrum"));
  SetShowError(ShowError);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowFailure(std::current_exception());
  }
  return false;
}

}  // namespace kestrum
