// Entry of the widget tests: the program's application object under the
// offscreen platform, with the toolkit's own dialogs so that tests can answer them.
#include <cstdlib>

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/application.h"
#include "qt_support.h"

namespace kestrum::test {

void WhenModal(std::function<void(QWidget*)> answer) {
  auto poll = std::make_shared<std::function<void(int)>>();
  *poll = [answer = std::move(answer), poll](int tries_left) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      answer(modal);
      *poll = nullptr;
    } else if (tries_left > 0) {
      QTimer::singleShot(10, [poll, tries_left] { (*poll)(tries_left - 1); });
    } else {
      ADD_FAILURE() << "no modal window opened";
      *poll = nullptr;
    }
  };
  QTimer::singleShot(0, [poll] { (*poll)(500); });
}

}  // namespace kestrum::test

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QStandardPaths::setTestModeEnabled(true);
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  kestrum::TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
