// The folder browser on Qt: directories only, at its own place, and the
// bytes of a folder whose name the toolkit cannot encode back.
#include "ui/toolkit/native_qt.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <gtest/gtest.h>

#include "qt_support.h"
#include "test_support.h"
#include "ui/dir.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

class FolderBrowserQt : public ::testing::Test {
 protected:
  ui::TWindow owner_{ui::TWindowKind::Main, "Owner", "Owner", {100, 100}, {0, 0}};
  test::TTempDir tree_;
};

TEST_F(FolderBrowserQt, DirectoriesOnlyNeverAtTheFolderOfTheDirectoryBox) {
  test::MakeDir(tree_ / "start");
  TFormDir form;
  form.EditDir.SetText(tree_ / "start/");
  bool checked = false;
  test::WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->parentWidget(), ui::qt::WidgetOf(form.Window));
    // It opens at its own place, not at the folder EditDir names.
    EXPECT_NE(QDir(dialog->directory()).absolutePath(), QDir(QString::fromStdString(tree_ / "start")).absolutePath());
    checked = true;
    dialog->reject();
  });
  form.BtnRefSearch.Click();
  EXPECT_TRUE(checked);
}

TEST_F(FolderBrowserQt, KeepsTheBytesOfANameThatIsNoText) {
  const std::string odd = tree_ / "d\xff";
  test::MakeDir(odd);
  test::WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // The chooser names the folder as the toolkit decodes it, with a replacement mark.
    dialog->setDirectory(QString::fromStdString(tree_.prefix()));
    dialog->selectFile(QFile::decodeName("d\xff"));
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(ui::ChooseFolder(owner_, "title"), odd);
}

}  // namespace
}  // namespace kestrum
