// Entry of the window tests on Windows: the program's application object for
// the whole test program.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "ui_driver.h"

int main(int argc, char** argv) {
  kestrum::TProgramApplication app(argv[0]);
  kestrum::test::UseApplication(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
