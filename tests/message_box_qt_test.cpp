// The error box on Qt: a message box over the active window, modal to the
// whole application, its text never markup.
#include "ui/toolkit/native_qt.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "qt_support.h"

namespace kestrum {
namespace {

TEST(MessageBoxQt, ApplicationModalPlainTextOverTheActiveWindow) {
  ui::TWindow owner(ui::TWindowKind::Main, "Owner", "Owner", {100, 100}, {0, 0});
  owner.Show();
  QWidget* window = ui::qt::WidgetOf(owner);
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  bool checked = false;
  test::WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "ErrorBox");
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->parentWidget(), window);
    EXPECT_EQ(box->text(), "<b>a</b>");
    checked = true;
    box->button(QMessageBox::Ok)->click();
  });
  ui::ShowErrorBox("<b>a</b>", "Kestrum");
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace kestrum
