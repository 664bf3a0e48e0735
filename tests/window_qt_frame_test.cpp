// The main window on a real X display with a window manager, which frames it
// (CTest runs this program through scripts/with-window-manager): where the
// frame goes at start and what Close stores.
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <ostream>

#include <gtest/gtest.h>

#include "settings/settings_store.h"
#include "test_support.h"
#include "ui/dir.h"
#include "ui/toolkit/native_qt.h"
#include "ui_driver.h"

// Points as (x, y) in failure messages.
static void PrintTo(const QPoint& point, std::ostream* out) { *out << '(' << point.x() << ", " << point.y() << ')'; }

namespace kestrum {
namespace {

// Shows `form` as start-up does and waits until the window manager has
// framed it and given it the focus (by then it has also placed it).
void StartAndWaitForTheFrame(TFormDir& form) {
  form.FormCreate({});
  form.Window.Show();
  const bool framed = QTest::qWaitFor(
      [&] {
        const QWindow* window = ui::qt::WidgetOf(form.Window)->windowHandle();
        return window != nullptr && window->isActive() && !window->frameMargins().isNull();
      },
      20000);
  ASSERT_TRUE(framed) << "the window manager framed or activated no window within 20 seconds";
}

QPoint StoredPosition() {
  TSavedSettings stored;
  ReadSavedSettings(stored);
  return {stored.DisplayLeft, stored.DisplayTop};
}

TEST(WindowFrameTest, FrameStaysWhereCloseLeftIt) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run it through scripts/with-window-manager";
  const test::TIsolatedSettings settings;

  // Nothing stored at the first start: the frame's outer corner at 192, 107.
  // Close stores that corner, and the next start puts the frame there again.
  for (const char* start : {"first start", "second start"}) {
    SCOPED_TRACE(start);
    TFormDir form;
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheFrame(form));
    const QWidget* window = ui::qt::WidgetOf(form.Window);
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(192, 107));
    EXPECT_EQ(window->pos(), QPoint(192, 107));
    // The title bar is above the inside.
    EXPECT_GT(window->geometry().top(), 107);
    QTest::mouseClick(ui::qt::WidgetOf(form.BtnClose), Qt::LeftButton);
    ASSERT_FALSE(form.Window.Visible());
    EXPECT_EQ(StoredPosition(), QPoint(192, 107));
  }
}

}  // namespace
}  // namespace kestrum
