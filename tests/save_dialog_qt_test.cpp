// The save dialog on Qt: the toolkit's defaults.
#include "ui/toolkit/native_qt.h"

#include <QFileDialog>

#include <gtest/gtest.h>

#include "qt_support.h"
#include "test_support.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

TEST(SaveDialogQt, NoFileTypesNoExtensionNoOverwriteQuestion) {
  ui::TWindow owner(ui::TWindowKind::Main, "Owner", "Owner", {100, 100}, {0, 0});
  ui::TSaveDialog dialog(owner, "SaveDialog1");
  bool checked = false;
  // The callback receives the modal widget while Execute below is blocked in it; the checks run
  // there, and reject() closes the dialog.
  test::WhenModal([&](QWidget* modal) {
    auto* files = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->objectName(), "SaveDialog1");
    EXPECT_EQ(files->parentWidget(), ui::qt::WidgetOf(owner));
    // No file types were set, so there are either no filters or only the toolkit's catch-all.
    EXPECT_TRUE(files->nameFilters().isEmpty() || files->nameFilters() == QStringList{"All Files (*)"});
    EXPECT_TRUE(files->defaultSuffix().isEmpty());
    EXPECT_TRUE(files->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
    checked = true;
    files->reject();
  });
  // Because the dialog was rejected, Execute returns false and FileName stays empty; checked
  // confirms the callback ran.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(checked);
  EXPECT_EQ(dialog.FileName(), "");
}

}  // namespace
}  // namespace kestrum
