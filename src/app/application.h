// The application object, with the guard around every event dispatch.
#pragma once

#include <QApplication>

namespace kestrum {

// The application titled "Kestrum", whose guarded failures reach the error
// box. Window handlers are guarded where they are connected; this object's
// guard around every event dispatch is the last one, for a failure that
// escapes anything else. Either way the loop goes on with the next event.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kestrum
