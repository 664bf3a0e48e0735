// The main window's creation step with the stored settings in the Qt
// backend's medium (its settings file): the values as a user or an earlier
// run left them in the file, and what Close writes there.
#include "ui/dir.h"

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "test_support.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

using test::TModal;
using test::TTempDir;
using test::WhenModal;

std::string Home() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

// The store of the settings in a folder of the test's own, with its file at hand.
class TIsolatedSettings : public test::TIsolatedSettings {
 public:
  std::string file() const { return test::SettingsFile(config()); }
  void Store(std::string_view text) const { test::StoreSettings(config(), text); }
};

// The creation step: the stored settings and the program's arguments. The
// window is shown after it, as start-up does.
class FormCreateTest : public ::testing::Test {
 protected:
  void SetUp() override { form_ = std::make_unique<TFormDir>(); }

  // Runs the creation step with `arguments`; the message of its failure, or empty.
  std::string Create(const std::vector<std::string>& arguments = {}) {
    return test::FailureOf([&] { form_->FormCreate(arguments); });
  }

  void Show() { form_->Window.Show(); }

  // The ticked boxes, by caption, in the order of the stored values.
  std::vector<std::string> Ticked() const {
    std::vector<std::string> names;
    const std::pair<const ui::TCheckBox*, const char*> boxes[] = {
        {&f().ChbHide, "ChbHide"}, {&f().ChbSys, "ChbSys"},     {&f().ChbDir, "ChbDir"},   {&f().ChbRead, "ChbRead"},
        {&f().ChbTime, "ChbTime"}, {&f().ChbSize, "ChbSize"},   {&f().ChbAttr, "ChbAttr"}, {&f().ChbClass, "ChbClass"},
        {&f().ChbAbs, "ChbAbs"},   {&f().ChbAll, "ChbAll"},     {&f().ChbDirOn, "ChbDirOn"}};
    for (const auto& [box, name] : boxes) {
      if (box->Checked()) names.push_back(name);
    }
    return names;
  }

  // Answers the next error box with OK and keeps its text.
  void AnswerErrorBox() {
    error_text_.clear();
    WhenModal([this](TModal& box) {
      EXPECT_EQ(box.Name(), "ErrorBox");
      error_text_ = box.Text();
      box.Confirm();
    });
  }

  TFormDir& f() const { return *form_; }

  TIsolatedSettings settings_;
  std::unique_ptr<TFormDir> form_;
  std::string error_text_;
  const std::string home_ = Home();
  const std::vector<std::string> initial_ticks_ = {"ChbHide", "ChbSys", "ChbRead", "ChbTime", "ChbSize"};
};

TEST_F(FormCreateTest, FirstStartTakesTheDefaultsAndCloseStoresEveryValue) {
  EXPECT_EQ(Create(), "");
  EXPECT_EQ(f().Window.Position(), (ui::TPoint{192, 107}));
  EXPECT_EQ(Ticked(), initial_ticks_);
  EXPECT_EQ(f().EditDir.Text(), home_ + "/");
  EXPECT_EQ(f().EditOutput.Text(), home_ + "/list.csv");
  EXPECT_FALSE(f().BatchMode());
  EXPECT_FALSE(f().Timer1.Active());
  Show();
  EXPECT_EQ(f().Window.Position(), (ui::TPoint{192, 107}));

  f().ChbDir.SetChecked(true);
  f().BtnClose.Click();
  EXPECT_FALSE(f().Window.Visible());
  EXPECT_EQ(test::ReadFile(settings_.file()),
            "[Display]\nLeft=192\nTop=107\n\n"
            "[Input]\nFile=" + home_ + "/\n\n"
            "[Option]\nSubfolder=0\n\n"
            "[Output]\nAbs=0\nAll=0\nAttr=0\nDir=0\nFile=" + home_ + "/list.csv\nSize=1\nTime=1\n\n"
            "[Search]\nDir=1\nHide=1\nReadonly=1\nSystem=1\n");
}

TEST_F(FormCreateTest, StoredValuesReachTheControlsInTableOrder) {
  settings_.Store(
      "[Display]\nTop=-20\nLeft=-5\n"
      "[Search]\nHide=0\nSystem=2\nDir=-1\nReadonly=word\n"
      "[Output]\nTime=0\nSize=0\nAbs=0\nAll=1\nFile=\n"
      "[Option]\nSubfolder=1\n"
      "[Input]\nFile=\"/data/a, \\\"b\\\" 日本/\"\n");
  EXPECT_EQ(Create(), "");
  // Moved there without any check against the screen. (Once shown, a
  // toolkit may nudge a window whose frame is off its screen.)
  EXPECT_EQ(f().Window.Position(), (ui::TPoint{-5, -20}));
  Show();
  // "All" comes after the five column boxes, so it ticks them whatever they stored.
  EXPECT_EQ(Ticked(), (std::vector<std::string>{"ChbSys", "ChbDir", "ChbRead", "ChbTime", "ChbSize", "ChbAttr",
                                                "ChbClass", "ChbAbs", "ChbAll", "ChbDirOn"}));
  EXPECT_EQ(f().EditDir.Text(), "/data/a, \"b\" 日本/");
  EXPECT_EQ(f().EditOutput.Text(), "");

  // Close stores what the window shows, the paths unchanged.
  f().BtnClose.Click();
  TSavedSettings stored;
  ReadSavedSettings(stored);
  EXPECT_EQ((ui::TPoint{stored.DisplayLeft, stored.DisplayTop}), f().Window.Position());
  EXPECT_TRUE(stored.OutputTime);
  EXPECT_EQ(stored.InputFile, f().EditDir.Text());
  EXPECT_EQ(stored.OutputFile, "");
}

TEST_F(FormCreateTest, StoredAllUntickedChangesNoColumnBox) {
  settings_.Store("[Output]\nTime=0\nAttr=1\nAll=0\n");
  EXPECT_EQ(Create(), "");
  EXPECT_EQ(Ticked(), (std::vector<std::string>{"ChbHide", "ChbSys", "ChbRead", "ChbSize", "ChbAttr"}));
}

TEST_F(FormCreateTest, ArgumentsReplaceThePathsAndTwoArmTheBatch) {
  settings_.Store("[Input]\nFile=/stored/\n[Output]\nFile=/stored.csv\n");
  EXPECT_EQ(Create({"/one/"}), "");
  EXPECT_EQ(f().EditDir.Text(), "/one/");
  EXPECT_EQ(f().EditOutput.Text(), "/stored.csv");
  EXPECT_FALSE(f().BatchMode());
  EXPECT_FALSE(f().Timer1.Active());
  EXPECT_EQ(f().ExitStatus(), 0);
  // Close stores the argument as the directory.
  Show();
  f().BtnClose.Click();
  TSavedSettings stored;
  ReadSavedSettings(stored);
  EXPECT_EQ(stored.InputFile, "/one/");

  TFormDir batch;
  batch.FormCreate({"/two/", "/two.csv", "ignored"});
  EXPECT_EQ(batch.EditDir.Text(), "/two/");
  EXPECT_EQ(batch.EditOutput.Text(), "/two.csv");
  EXPECT_TRUE(batch.BatchMode());
  EXPECT_TRUE(batch.Timer1.Active());
  EXPECT_EQ(batch.Timer1.Interval(), 500);
  // Until its run completes.
  EXPECT_EQ(batch.ExitStatus(), 1);
}

TEST_F(FormCreateTest, FailedLoadLeavesTheArgumentsUnapplied) {
  struct TCase {
    const char* stored;
    const char* failure;
    ui::TPoint position;  // the designed one until the position is read
    std::vector<std::string> ticked;
  };
  const TCase cases[] = {
      {"[Display]\nTop=1, 2\n", "'Top' のデータ型が不正です", {192, 106}, initial_ticks_},
      {"[Display]\nTop=-20\nLeft=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n", "'Left' のデータ型が不正です", {192, -20},
       initial_ticks_},
      {"[Search]\nHide=0\n[Output]\nFile=x, y.csv\n", "'File' のデータ型が不正です", {192, 107},
       {"ChbSys", "ChbRead", "ChbTime", "ChbSize"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.stored);
    TIsolatedSettings isolated;
    isolated.Store(c.stored);
    form_ = std::make_unique<TFormDir>();
    EXPECT_EQ(Create({"/arg/", "/arg.csv"}), c.failure);
    EXPECT_EQ(f().Window.Position(), c.position);
    EXPECT_EQ(Ticked(), c.ticked);
    EXPECT_EQ(f().EditDir.Text(), home_ + "/");
    EXPECT_EQ(f().EditOutput.Text(), home_ + "/list.csv");
    EXPECT_FALSE(f().BatchMode());
    EXPECT_FALSE(f().Timer1.Active());
    // The unattended run that was asked for never begins.
    EXPECT_EQ(f().ExitStatus(), 1);
    // Gone before its settings' folder: the toolkit's dialogs store their state there as they go.
    form_.reset();
  }
}

TEST_F(FormCreateTest, CloseThatCannotStoreKeepsTheWindowOpen) {
  // A file where the store's folder belongs.
  test::WriteFile(settings_.config() / "Halvorwick", "");
  EXPECT_EQ(Create(), "");
  Show();
  AnswerErrorBox();
  f().BtnClose.Click();
  EXPECT_EQ(error_text_, "キー Display の作成に失敗しました.");
  EXPECT_TRUE(f().Window.Visible());

  // Once the store can be written, Close saves the whole and closes.
  test::RemoveTree(settings_.config() / "Halvorwick");
  f().BtnClose.Click();
  EXPECT_FALSE(f().Window.Visible());
  EXPECT_NE(test::ReadFile(settings_.file()).find("[Search]\nDir=0\nHide=1\nReadonly=1\nSystem=1\n"), std::string::npos);
}

TEST_F(FormCreateTest, FailedBatchRunShowsTheErrorAndStaysOpen) {
  TTempDir tree;
  const std::string bad = tree / "missing/list.csv";
  EXPECT_EQ(Create({tree.prefix(), bad}), "");
  Show();
  AnswerErrorBox();
  // The timer fires once, half a second after it was armed.
  EXPECT_TRUE(test::WaitFor([&] { return !error_text_.empty(); }));
  EXPECT_EQ(error_text_, "ファイル " + bad + " を作成できません.");
  EXPECT_TRUE(f().Window.Visible());
  EXPECT_TRUE(f().BatchMode());
  EXPECT_FALSE(f().Timer1.Active());
  EXPECT_FALSE(ui::TBusyCursor::Shown());
  EXPECT_EQ(f().ExitStatus(), 1);
  // Nothing was stored.
  EXPECT_FALSE(test::Exists(settings_.file()));
}

}  // namespace
}  // namespace kestrum
