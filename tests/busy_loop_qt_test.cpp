// The busy loop on Qt: input that comes from the window system (the path a
// real display takes, through the window before its widgets) is dropped,
// Escape among it runs the handler, and the window repaints meanwhile.
#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "ui/toolkit/native_qt.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

using ui::qt::WidgetOf;

// Counts the paint events of the widget it watches.
class TPaintCount : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

TEST(BusyLoopQt, WindowSystemInputIsDroppedAndTheWindowRepaints) {
  const test::TIsolatedSettings settings;
  ui::TWindow window(ui::TWindowKind::Main, "Busy", "Busy", {200, 100}, {10, 10});
  ui::TCheckBox box(window, "Box", "box", {8, 8, 97, 17}, false);
  ui::TEdit edit(window, "Edit", "", {8, 40, 100, 20});
  window.Show();
  QWidget* frame = WidgetOf(window);
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  QWindow* handle = frame->windowHandle();
  const QPoint on_box = WidgetOf(box)->mapTo(frame, QPoint(8, 8));
  // Outside the loop the same input ticks the box and types into the edit.
  QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, on_box);
  edit.SetFocus();
  QTest::keyClick(handle, Qt::Key_A);
  ASSERT_TRUE(box.Checked());
  ASSERT_EQ(edit.Text(), "a");
  edit.SetFocus();

  ui::TBusyLoop loop(window, 20);
  int escapes = 0;
  int ticks = 0;
  loop.OnEscape = [&] { ++escapes; };
  loop.OnTick = [&] { ++ticks; };
  TPaintCount paints;
  WidgetOf(edit)->installEventFilter(&paints);
  bool updated = false;
  test::When([] { return true; },
             [&] {
               QTest::keyClick(handle, Qt::Key_B);
               QTest::keyClick(handle, Qt::Key_Escape);
               QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, on_box);
               paints.count = 0;
               WidgetOf(edit)->update();
               updated = true;
             });
  test::When([&] { return updated && paints.count > 0 && ticks >= 2; }, [&] { loop.Quit(); });
  loop.Run();
  EXPECT_TRUE(box.Checked());
  EXPECT_EQ(edit.Text(), "a");
  EXPECT_EQ(escapes, 1);
  EXPECT_GT(paints.count, 0);
  EXPECT_GE(ticks, 2);
  WidgetOf(edit)->removeEventFilter(&paints);

  // Afterwards the input reaches the controls again.
  QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, on_box);
  EXPECT_FALSE(box.Checked());
}

}  // namespace
}  // namespace kestrum
