// The main window on a real X display with a window manager, which frames it
// (CTest runs this program through scripts/with-window-manager): where the
// frame goes at start and what Close stores, and the window manager's close
// during a run and after a failed unattended run.
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "held_walk.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "ui/dir.h"
#include "ui/toolkit/native_qt.h"
#include "ui_driver.h"

// Points as (x, y) in failure messages.
static void PrintTo(const QPoint& point, std::ostream* out) { *out << '(' << point.x() << ", " << point.y() << ')'; }

namespace kestrum {
namespace {

// Whether the window manager has framed `form`'s window and given it the
// focus (by then it has also placed it).
bool FramedAndActive(const TFormDir& form) {
  const QWindow* window = ui::qt::WidgetOf(form.Window)->windowHandle();
  return window != nullptr && window->isActive() && !window->frameMargins().isNull();
}

// Shows `form` as start-up does and waits until it is framed and active.
void StartAndWaitForTheFrame(TFormDir& form) {
  form.FormCreate({});
  form.Window.Show();
  const bool framed = QTest::qWaitFor([&] { return FramedAndActive(form); }, 20000);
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

// A stored place where the frame would not lie wholly on the screen is
// brought back the least distance; a place wholly on it is kept exactly.
// Close stores where the frame is.
TEST(WindowFrameTest, StoredPlaceOffTheScreenIsBroughtBack) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run it through scripts/with-window-manager";
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(area, QRect(0, 0, 1024, 768)) << "the display of scripts/with-window-manager, without panels";
  struct TCase {
    QPoint stored;
    // Where the frame's left and top edges go; nothing: its right or bottom
    // edge against the screen's.
    std::optional<int> left, top;
  };
  const TCase cases[] = {
      {{600, 300}, 600, 300},                      // wholly on the screen: exactly there
      {{3000, 2000}, std::nullopt, std::nullopt},  // a monitor since unplugged
      {{1000, 100}, std::nullopt, 100},            // beyond the right edge
      {{100, 700}, 100, std::nullopt},             // beyond the bottom edge
      {{-3, -30}, 0, 0},                           // the title bar above the screen
      {{-500, 300}, 0, 300},                       // beyond the left edge
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.stored));
    const test::TIsolatedSettings settings;
    test::StoreSettings(settings.config(), "[Display]\nLeft=" + std::to_string(c.stored.x()) +
                                               "\nTop=" + std::to_string(c.stored.y()) + "\n");
    TFormDir form;
    ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheFrame(form));
    const QWidget* window = ui::qt::WidgetOf(form.Window);
    const auto placed = [&] {
      const QRect frame = window->frameGeometry();
      return frame.topLeft() == QPoint(c.left.value_or(area.x() + area.width() - frame.width()),
                                       c.top.value_or(area.y() + area.height() - frame.height()));
    };
    // The frame is known once framed: the window manager moves it then.
    EXPECT_TRUE(QTest::qWaitFor(placed, 20000))
        << "the frame is at " << ::testing::PrintToString(window->frameGeometry().topLeft()) << ", "
        << window->frameGeometry().width() << " x " << window->frameGeometry().height();
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    QTest::mouseClick(ui::qt::WidgetOf(form.BtnClose), Qt::LeftButton);
    ASSERT_FALSE(form.Window.Visible());
    EXPECT_EQ(StoredPosition(), window->frameGeometry().topLeft());
  }
}

// Asks the window manager to close `window`, as its title bar's close
// button does: the manager hands the program the window system's close request.
void CloseThroughTheWindowManager(const QWidget* window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  xcb_connection_t* connection = x11->connection();
  const char name[] = "_NET_CLOSE_WINDOW";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
  ASSERT_NE(atom, nullptr);
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = static_cast<xcb_window_t>(window->winId());
  request.type = atom->atom;
  request.data.data32[0] = XCB_CURRENT_TIME;
  request.data.data32[1] = 2;  // from the user, through a tool of the desktop
  std::free(atom);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(connection);
}

// Sees the window system's close request reach the window.
class TCloseSeen : public QObject {
 public:
  bool seen = false;
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Close) seen = true;
    return false;
  }
};

// Closed from its frame during a run, the window waits for the run to stop,
// then closes as a close from outside does (which ends the program; the
// window tests show that); the output file is left empty and nothing is
// stored.
TEST(WindowFrameTest, CloseFromTheFrameDuringARunStopsItAndEndsTheProgram) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run it through scripts/with-window-manager";
  const test::TIsolatedSettings settings;
  const test::TTempDir tree;
  const test::TTempDir out;
  test::WriteFile(tree / "file.txt", "");
  test::MakeDir(tree / "sub");
  TFormDir form;
  ASSERT_NO_FATAL_FAILURE(StartAndWaitForTheFrame(form));
  form.EditDir.SetText(tree.prefix());
  form.EditOutput.SetText(out / "list.csv");
  form.ChbDirOn.SetChecked(true);
  QWidget* window = ui::qt::WidgetOf(form.Window);
  TCloseSeen close_seen;
  window->windowHandle()->installEventFilter(&close_seen);

  test::THeldWalk held(tree / "sub/");
  bool open_while_running = false;
  test::When([&] { return held.Reached(); }, [&] { CloseThroughTheWindowManager(window); });
  // Once the request has been handled, the walk may go on.
  test::When([&] { return close_seen.seen; },
             [&] {
               open_while_running = form.Window.Visible();
               held.Release();
             });
  form.BtnOutput.Click();
  window->windowHandle()->removeEventFilter(&close_seen);
  EXPECT_TRUE(open_while_running);
  EXPECT_FALSE(form.Window.Visible());
  EXPECT_EQ(test::ReadFile(out / "list.csv"), "");
  TSavedSettings stored;
  ReadSavedSettings(stored);
  EXPECT_FALSE(stored.OptionSubfolder);
}

// A failed unattended run through start-up's run with windows, in a child
// process of its own: once its error box is answered and the window is
// framed and active again, the window manager closes it. The child says
// what it answered.
[[noreturn]] void FailUnattendedAndCloseFromTheFrame() {
  // Static: removed by the exit that ends the child.
  static const test::TIsolatedSettings settings;
  static const test::TTempDir tree;
  static const test::TTempDir out;
  const std::vector<std::string> args = {tree.prefix(), out / "missing/list.csv"};
  TFormDir form;
  test::WhenModal([&](test::TModal& box) {
    const std::string shown = box.Name();
    box.Confirm();
    test::When([] { return true; },
               [&form, shown] {
                 // Never framed again: a status of its own, which fails the test.
                 if (!QTest::qWaitFor([&] { return FramedAndActive(form); }, 20000)) std::_Exit(99);
                 CloseThroughTheWindowManager(ui::qt::WidgetOf(form.Window));
                 std::cerr << "asked the window manager to close it after " << shown << std::endl;
               });
  });
  test::RunUntilTheProgramEnds([&](ui::TApplication& app) { return RunWindows(app, form, args); });
}

TEST(WindowFrameDeathTest, FailedUnattendedRunClosedFromTheFrameEndsWithOne) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run it through scripts/with-window-manager";
  // A fresh program in the child: the toolkit's threads do not survive a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FailUnattendedAndCloseFromTheFrame(), ::testing::ExitedWithCode(1),
              "asked the window manager to close it after ErrorBox");
}

}  // namespace
}  // namespace kestrum
