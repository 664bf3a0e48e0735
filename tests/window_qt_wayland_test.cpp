// The main window under a Wayland compositor (CTest runs this program through
// scripts/with-wayland), where a program can neither learn nor choose where
// its window is: Close stores everything but the place, which stays as it
// was stored.
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/dir.h"
#include "ui/toolkit/native_qt.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

// Shows `form` as start-up does and waits until the compositor shows it.
void StartAndWaitUntilShown(TFormDir& form) {
  form.FormCreate({});
  form.Window.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ui::qt::WidgetOf(form.Window), 20000))
      << "the compositor showed no window within 20 seconds";
}

TEST(WindowWaylandTest, CloseKeepsTheStoredPlace) {
  ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland")) << "run it through scripts/with-wayland";
  struct TCase {
    const char* stored;  // the Display section, or nothing
    const char* display_after_close;
  };
  const TCase cases[] = {
      {"[Display]\nLeft=600\nTop=300\n", "[Display]\nLeft=600\nTop=300\n\n"},
      // A place that is not a number stays as it is too.
      {"[Display]\nLeft=word\nTop=-30\n", "[Display]\nLeft=word\nTop=-30\n\n"},
      // Nothing stored: nothing is stored.
      {"", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.stored);
    const test::TIsolatedSettings settings;
    test::StoreSettings(settings.config(), c.stored);
    TFormDir form;
    ASSERT_NO_FATAL_FAILURE(StartAndWaitUntilShown(form));
    EXPECT_EQ(form.Window.Position(), std::nullopt);
    form.ChbDir.SetChecked(true);
    form.EditDir.SetText("/data/");
    form.EditOutput.SetText("/data/list.csv");
    form.BtnClose.Click();
    EXPECT_FALSE(form.Window.Visible());
    EXPECT_EQ(test::ReadFile(test::SettingsFile(settings.config())),
              std::string(c.display_after_close) +
                  "[Input]\nFile=/data/\n\n"
                  "[Option]\nSubfolder=0\n\n"
                  "[Output]\nAbs=0\nAll=0\nAttr=0\nDir=0\nFile=/data/list.csv\nSize=1\nTime=1\n\n"
                  "[Search]\nDir=1\nHide=1\nReadonly=1\nSystem=1\n");
  }
}

}  // namespace
}  // namespace kestrum
