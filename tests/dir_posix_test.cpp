// The main window where only POSIX systems go: names whose bytes are no
// text, file-size limits, the root directory "/".
#include "ui/dir.h"

#include <sys/resource.h>

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "form_dir_fixture.h"
#include "test_support.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

using test::TModal;
using test::TTempDir;
using test::WhenModal;

class FormDirPosixTest : public test::TFormDirFixture {
 protected:
  void SetUp() override {
    TFormDirFixture::SetUp();
    UseTree();
  }

  void Store(std::string_view text) const { test::StoreSettings(settings_.config(), text); }
};

TEST_F(FormDirPosixTest, FileSizeLimitShowsTheWriteErrorInTheBox) {
  TFormDir& f = *form_;
  f.Window.Show();
  std::string text;
  WhenModal([&](TModal& box) {
    text = box.Text();
    box.Confirm();
  });
  rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 20;  // less than the listing
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  f.BtnOutput.Click();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(text, "ストリームへの書き込みエラー.");
  EXPECT_EQ(test::ReadFile(csv_).size(), 20u);
}

// A write that fails in the run's own thread: its failure reaches the
// error box once the run has ended, once, and the window goes on.
TEST_F(FormDirPosixTest, FullDeviceShowsTheWriteErrorOnce) {
  TFormDir& f = *form_;
  f.Window.Show();
  f.EditOutput.SetText("/dev/full");
  std::string text;
  std::optional<test::TModalWatch> boxes(std::in_place, [&](TModal& box) {
    text = box.Text();
    box.Confirm();
  });
  f.BtnOutput.Click();
  EXPECT_EQ(boxes->Count(), 1);
  boxes.reset();
  EXPECT_EQ(text, "ストリームへの書き込みエラー.");
  EXPECT_FALSE(ui::TBusyCursor::Shown());
  EXPECT_EQ(f.Window.Caption(), "Kestrum");
  f.EditOutput.SetText(csv_);
  f.BtnOutput.Click();
  EXPECT_EQ(test::Lines(test::ReadFile(csv_)).size(), 1u);
}

TEST_F(FormDirPosixTest, PathBytesSurviveTheBoxesTheListingAndTheStore) {
  TFormDir& f = *form_;
  TTempDir tree;
  TTempDir out;
  const std::string dir = tree / "d\xff/";
  const std::string csv = out / "o\xfe.csv";
  test::MakeDir(dir);
  test::WriteFile(dir + "inner.txt", "");
  // As the store writes paths that are no text: the toolkit's byte array.
  const std::string stored = "[Input]\nFile=@ByteArray(" + tree.prefix() + "d\\xff/)\n\n[Output]\nFile=@ByteArray(" +
                             out.prefix() + "o\\xfe.csv)\nTime=0\nSize=0\n";
  Store(stored);
  f.FormCreate({});
  EXPECT_EQ(f.EditDir.Text(), dir);
  EXPECT_EQ(f.ListingOptions().RootPrefix, dir);
  EXPECT_EQ(f.ListingOptions().OutputPath, csv);
  f.Window.Show();
  f.BtnOutput.Click();
  EXPECT_EQ(test::ReadFile(csv), "inner.txt\r\n");
  f.BtnClose.Click();
  const std::string file = test::ReadFile(test::SettingsFile(settings_.config()));
  EXPECT_NE(file.find("[Input]\nFile=@ByteArray(" + tree.prefix() + "d\\xff/)\n"), std::string::npos) << file;
  EXPECT_NE(file.find("File=@ByteArray(" + out.prefix() + "o\\xfe.csv)\n"), std::string::npos) << file;

  // Arguments of the same bytes reach the listing as they are.
  TFormDir batch;
  batch.FormCreate({dir, csv});
  EXPECT_EQ(batch.ListingOptions().RootPrefix, dir);
  EXPECT_EQ(batch.ListingOptions().OutputPath, csv);
}

TEST_F(FormDirPosixTest, FolderPickerTakesTheRootAsItIs) {
  TFormDir& f = *form_;
  f.Window.Show();
  WhenModal([&](TModal& dialog) { dialog.Choose("/"); });
  f.BtnRefSearch.Click();
  EXPECT_EQ(f.EditDir.Text(), "/");
}

}  // namespace
}  // namespace kestrum
