// Entry of the window tests on Qt: the program's application object under the
// offscreen platform, with the toolkit's own dialogs so that tests can answer them.
#include <cstdlib>

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "ui_driver.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QStandardPaths::setTestModeEnabled(true);
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  kestrum::TApplication app(argv[0]);
  kestrum::test::UseApplication(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
