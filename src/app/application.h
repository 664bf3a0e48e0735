// The application object, with the guard around every event dispatch.
#pragma once

#include <QApplication>

namespace kestrum {

// Hands every failure that escapes an event handler, in the main loop or in a
// modal one, to the error display; the loop then goes on with the next event.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kestrum
