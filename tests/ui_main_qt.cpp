// Entry of the window tests on Qt: the program's application object under the
// offscreen platform, with the toolkit's own dialogs so that tests can answer them.
#include <sys/stat.h>

#include <cstdlib>

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "test_support.h"
#include "ui_driver.h"

int main(int argc, char** argv) {
  // Where the session names no runtime folder, the toolkit would make one in
  // TMPDIR and leave it: the test program's own instead, removed as it exits
  // (static: RunUntilTheProgramEnds ends with exit()).
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    static const kestrum::test::TTempDir runtime;
    chmod(runtime.prefix().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.prefix().c_str(), 1);
  }
  // The toolkit's own dialogs keep their state in a settings file: the test
  // program's own until a test names another, never the user's home.
  static const kestrum::test::TTempDir settings;
  kestrum::test::UseSettingsFolder(settings);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QStandardPaths::setTestModeEnabled(true);
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  kestrum::TProgramApplication app(argv[0]);
  kestrum::test::UseApplication(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
