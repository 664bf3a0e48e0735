// The windows on Qt: what only the toolkit shows (window flags, widget kinds,
// fonts, colours) and the keyboard as the toolkit delivers it.
#include "ui/toolkit/native_qt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/dir.h"
#include "ui/toolkit/font_qt.h"
#include "ui/version.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

using ui::qt::WidgetOf;

// Casts the control's widget to `T` with `qobject_cast`, so the result is null when the widget is
// not a `T` or a subclass of it.
template <typename T>
T* As(const ui::TControl& control) {
  return qobject_cast<T*>(WidgetOf(control));
}

// Each test gets its own isolated settings and a freshly shown, active main window. `settings_` is
// declared before `form_`, so it is built first and destroyed last, and the isolation outlives the
// form.
class MainWindowQtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TFormDir>();
    form_->Window.Show();
    // The static cast takes the main window's widget to be a `QMainWindow`. The tests then rely on
    // its central widget and menu bar.
    window_ = static_cast<QMainWindow*>(WidgetOf(form_->Window));
    // Keys go to the active window only, so SetUp waits for activation. A failed ASSERT here makes
    // gtest skip the test body.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  }

  test::TIsolatedSettings settings_;
  std::unique_ptr<TFormDir> form_;
  QMainWindow* window_ = nullptr;
};

TEST_F(MainWindowQtTest, FixedFrameWithTheCaptionOnlyAndTheWidgetsOfEachKind) {
  TFormDir& f = *form_;
  EXPECT_EQ(window_->objectName(), "FormDir");
  // The central widget is the client area below the menu bar, 330 by 280 pixels.
  EXPECT_EQ(window_->centralWidget()->size(), QSize(330, 280));
  // Equal minimum and maximum sizes mean the frame cannot be resized.
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  const Qt::WindowFlags flags = window_->windowFlags();
  // `CustomizeWindowHint` with only the title hint asks for a caption with none of the buttons
  // checked below.
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint));
  for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint}) {
    EXPECT_FALSE(flags.testFlag(button)) << button;
  }
  auto* menu = static_cast<QMenuBar*>(f.MainMenu1.Native().Widget.data());
  EXPECT_EQ(window_->menuBar(), menu);
  EXPECT_EQ(menu->objectName(), "MainMenu1");
  // There is exactly one top-level action, About1, and it has no submenu, so choosing it acts at
  // once instead of opening a menu.
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().front()->objectName(), "About1");
  EXPECT_EQ(menu->actions().front()->menu(), nullptr);

  // Every control: its widget's name, kind and parent.
  QWidget* client = window_->centralWidget();
  QWidget* group1 = WidgetOf(f.GroupBox1);
  QWidget* group2 = WidgetOf(f.GroupBox2);
  struct TKind {
    const ui::TControl* control;
    const char* name;
    const char* kind;
    QWidget* parent;
  };
  // Each control's expected object name, exact class and parent widget. The check boxes belong to
  // their group box, and everything else belongs to the central widget.
  const TKind kinds[] = {
      {&f.Label1, "Label1", "QLabel", client},
      {&f.EditDir, "EditDir", "QLineEdit", client},
      {&f.BtnRefSearch, "BtnRefSearch", "QPushButton", client},
      {&f.Label2, "Label2", "QLabel", client},
      {&f.EditOutput, "EditOutput", "QLineEdit", client},
      {&f.BtnRefOutputfile, "BtnRefOutputfile", "QPushButton", client},
      {&f.GroupBox1, "GroupBox1", "QGroupBox", client},
      {&f.ChbHide, "ChbHide", "QCheckBox", group1},
      {&f.ChbSys, "ChbSys", "QCheckBox", group1},
      {&f.ChbDir, "ChbDir", "QCheckBox", group1},
      {&f.ChbRead, "ChbRead", "QCheckBox", group1},
      {&f.GroupBox2, "GroupBox2", "QGroupBox", client},
      {&f.ChbTime, "ChbTime", "QCheckBox", group2},
      {&f.ChbSize, "ChbSize", "QCheckBox", group2},
      {&f.ChbAttr, "ChbAttr", "QCheckBox", group2},
      {&f.ChbClass, "ChbClass", "QCheckBox", group2},
      {&f.ChbAbs, "ChbAbs", "QCheckBox", group2},
      {&f.ChbAll, "ChbAll", "QCheckBox", group2},
      {&f.ChbDirOn, "ChbDirOn", "QCheckBox", client},
      {&f.BtnOutput, "BtnOutput", "QPushButton", client},
      {&f.BtnClose, "BtnClose", "QPushButton", client},
  };
  for (const TKind& k : kinds) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(WidgetOf(*k.control)->objectName(), k.name);
    // `className` is the exact class, so a subclass of the expected widget fails this check.
    EXPECT_STREQ(WidgetOf(*k.control)->metaObject()->className(), k.kind);
    EXPECT_EQ(WidgetOf(*k.control)->parentWidget(), k.parent);
  }
  // `findChild` searches all descendants, so Timer1 is found wherever it sits under the window.
  const auto* timer = window_->findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isSingleShot());
  // `pixelSize` is -1 when a font is set in points, so this also checks that the font is given in
  // pixels.
  EXPECT_EQ(window_->font().pixelSize(), 12);
  // `QFontInfo` reports the family actually resolved, so which of the three names matches depends
  // on the fonts installed.
  const QString family = QFontInfo(WidgetOf(f.ChbHide)->font()).family();
  EXPECT_TRUE(family == "ＭＳ Ｐゴシック" || family == "IPAPGothic" || family == "Noto Sans CJK JP") << family.toStdString();
}

TEST_F(MainWindowQtTest, KeysPressOnlyTheFocusedControl) {
  TFormDir& f = *form_;
  test::TTempDir tree;
  test::TTempDir out;
  test::WriteFile(tree / "file.txt", "12345");
  const std::string csv = out / "list.csv";
  f.EditDir.SetText(tree.prefix());
  f.EditOutput.SetText(csv);
  // Enter in an edit box runs nothing.
  QWidget* edit = WidgetOf(f.EditDir);
  edit->setFocus();
  // Return in an edit box must not start the output, so no CSV file may appear.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(test::Exists(csv));
  // Escape closes nothing.
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_TRUE(f.Window.Visible());
  // Space toggles the focused box.
  WidgetOf(f.ChbDir)->setFocus();
  QTest::keyClick(WidgetOf(f.ChbDir), Qt::Key_Space);
  EXPECT_TRUE(f.ChbDir.Checked());
  // Enter presses the focused button.
  f.ChbTime.SetChecked(false);
  WidgetOf(f.BtnOutput)->setFocus();
  QTest::keyClick(WidgetOf(f.BtnOutput), Qt::Key_Return);
  EXPECT_EQ(test::ReadFile(csv), "file.txt,5\r\n");
}

TEST_F(MainWindowQtTest, MouseClicksReachTheHandlers) {
  TFormDir& f = *form_;
  // ChbTime is cleared first, so that ChbAll's handler visibly checks it again.
  f.ChbTime.SetChecked(false);
  QTest::mouseClick(WidgetOf(f.ChbAll), Qt::LeftButton);
  EXPECT_TRUE(f.ChbAll.Checked());
  EXPECT_TRUE(f.ChbTime.Checked());
}

// Runs the box modally; answer runs once it is up. A watchdog ends a run that
// the answer failed to close, so a failing test cannot hang.
int ExecAnswering(TDlgVersion& dlg, const std::function<void(QDialog&)>& answer) {
  // The zero timer is queued on the dialog and fires only once `ShowModal`'s event loop runs, so
  // `answer` sees the box already up. Both lambdas capture by reference, which holds because they
  // run before `ShowModal` returns.
  auto* dialog = static_cast<QDialog*>(WidgetOf(dlg.Window));
  QTimer::singleShot(0, dialog, [&] { answer(*dialog); });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  // After 5 seconds `done(-1)` ends the modal run with -1, so a stuck answer shows up as a wrong
  // result and not a hang. A failed ASSERT inside `answer` returns only from the lambda, and this
  // timer then closes the box.
  QObject::connect(&watchdog, &QTimer::timeout, dialog, [dialog] {
    ADD_FAILURE() << "the box was still open";
    dialog->done(-1);
  });
  watchdog.start(5000);
  return dlg.Window.ShowModal();
}

TEST(DlgVersionQt, DialogFrameFontAndWhiteBackground) {
  ui::TWindow owner(ui::TWindowKind::Main, "Owner", "Owner", {100, 100}, {0, 0});
  TDlgVersion dlg(&owner);
  QWidget* box = WidgetOf(dlg.Window);
  EXPECT_EQ(box->objectName(), "DlgVersion");
  EXPECT_EQ(box->parentWidget(), WidgetOf(owner));
  const Qt::WindowFlags flags = box->windowFlags();
  // `WindowType_Mask` keeps only the type bits, so the hint flags do not disturb the comparison
  // with `Qt::Dialog`.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                              Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
    EXPECT_FALSE(flags.testFlag(hint)) << hint;
  EXPECT_EQ(box->size(), QSize(200, 181));
  EXPECT_EQ(box->minimumSize(), QSize(200, 181));
  EXPECT_EQ(box->maximumSize(), QSize(200, 181));
  EXPECT_EQ(box->font(), ui::WindowFont());
  for (const ui::TControl* control : {static_cast<const ui::TControl*>(&dlg.Image1), static_cast<const ui::TControl*>(&dlg.Label1),
                                      static_cast<const ui::TControl*>(&dlg.Label2), static_cast<const ui::TControl*>(&dlg.Button1)}) {
    EXPECT_EQ(WidgetOf(*control)->parentWidget(), box);
    EXPECT_EQ(WidgetOf(*control)->font(), ui::WindowFont());
  }
  // Both lines are shown whole in the window font.
  for (const ui::TLabel* label : {&dlg.Label1, &dlg.Label2}) {
    auto* widget = As<QLabel>(*label);
    // A label whose text advance fits within its width is not clipped in the window font.
    EXPECT_LE(QFontMetrics(widget->font()).horizontalAdvance(widget->text()), widget->width()) << label->Caption();
  }
  EXPECT_EQ(As<QLabel>(dlg.Image1)->alignment(), Qt::AlignCenter);
  // The white shows between the controls.
  const QImage shot = box->grab().toImage();
  for (QPoint spot : {QPoint(150, 125), QPoint(2, 170), QPoint(197, 178)})
    EXPECT_EQ(shot.pixelColor(spot), QColor(Qt::white)) << spot.x() << "," << spot.y();
}

TEST(DlgVersionQt, Button1ClosesByKeyWithResultOne) {
  // Return, keypad Enter and Space are tried in turn. Each key gets a new owner and dialog, so no
  // run inherits another's state.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(key);
    ui::TWindow owner(ui::TWindowKind::Main, "Owner", "Owner", {100, 100}, {0, 0});
    TDlgVersion dlg(&owner);
    const int result = ExecAnswering(dlg, [&](QDialog& box) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
      ASSERT_EQ(QApplication::focusWidget(), WidgetOf(dlg.Button1));
      QTest::keyClick(QApplication::focusWidget(), key);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(dlg.Window.Visible());
  }
}

TEST(DlgVersionQt, EscapeAndCloseRequestLeaveItOpen) {
  TDlgVersion dlg;
  bool open_after_escape = false, open_after_close = false;
  const int result = ExecAnswering(dlg, [&](QDialog& box) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    // Escape would normally reject a `QDialog`. Here the box must stay open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    open_after_escape = box.isVisible();
    // As the window manager asks: through the window, not the widget.
    box.windowHandle()->close();
    QCoreApplication::processEvents();
    open_after_close = box.isVisible();
    // Only Button1 ends the run, giving result 1, which is `QDialog::Accepted`.
    QTest::mouseClick(WidgetOf(dlg.Button1), Qt::LeftButton);
  });
  EXPECT_TRUE(open_after_escape);
  EXPECT_TRUE(open_after_close);
  EXPECT_EQ(result, 1);
}

}  // namespace
}  // namespace kestrum
