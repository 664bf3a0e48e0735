// The main window's behaviour, driven through the control layer: the same
// source runs on every toolkit.
#include "ui/dir.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include "platform/directory.h"
#include "test_support.h"
#include "ui/version.h"
#include "ui_driver.h"

namespace kestrum::ui {
// Rectangles and points in failure messages.
static void PrintTo(const TRect& r, std::ostream* out) {
  *out << '(' << r.Left << ", " << r.Top << ") " << r.Width << 'x' << r.Height;
}
static void PrintTo(const TPoint& p, std::ostream* out) { *out << '(' << p.X << ", " << p.Y << ')'; }
}  // namespace kestrum::ui

namespace kestrum {
namespace {

using test::TModal;
using test::TTempDir;
using test::WhenModal;

std::string Home() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

// The store of the settings in a folder of the test's own.
class TIsolatedSettings {
 public:
  TIsolatedSettings() { test::UseSettingsFolder(config_); }
  const TTempDir& config() const { return config_; }
  std::string file() const { return test::SettingsFile(config_); }
  void Store(std::string_view text) const { test::StoreSettings(config_, text); }

 private:
  TTempDir config_;
};

class FormDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TFormDir>();
    form_->Window.Show();
  }

  // Sets the two paths to a small tree and an output file of the test's own.
  void UseTree() {
    test::WriteFile(tree_ / "file.txt", "12345");
    test::MakeDir(tree_ / "sub");
    test::WriteFile(tree_ / "sub/inner", "");
    form_->EditDir.SetText(tree_.prefix());
    form_->EditOutput.SetText(csv_);
  }

  std::vector<std::string> OutputLines() const {
    std::vector<std::string> lines = test::Lines(test::ReadFile(csv_));
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  TIsolatedSettings settings_;
  std::unique_ptr<TFormDir> form_;
  TTempDir tree_;
  TTempDir out_;
  const std::string csv_ = out_ / "list.csv";
};

TEST_F(FormDirTest, LayoutOfTheWindow) {
  TFormDir& f = *form_;
  EXPECT_EQ(f.Window.Caption(), "Kestrum");
  EXPECT_EQ(f.Window.ClientSize(), (ui::TSize{330, 280}));
  EXPECT_EQ(f.About1.Caption(), "ﾊﾞｰｼﾞｮﾝ情報");

  struct TControl {
    const ui::TControl* control;
    const char* name;
    std::string caption;
    ui::TRect bounds;
  };
  const std::string home = Home();
  const TControl controls[] = {
      {&f.Label1, "Label1", f.Label1.Caption(), {8, 0, 187, 12}},
      {&f.EditDir, "EditDir", f.EditDir.Text(), {16, 16, 225, 20}},
      {&f.BtnRefSearch, "BtnRefSearch", f.BtnRefSearch.Caption(), {240, 16, 81, 25}},
      {&f.Label2, "Label2", f.Label2.Caption(), {8, 40, 71, 12}},
      {&f.EditOutput, "EditOutput", f.EditOutput.Text(), {16, 56, 225, 20}},
      {&f.BtnRefOutputfile, "BtnRefOutputfile", f.BtnRefOutputfile.Caption(), {240, 56, 81, 25}},
      {&f.GroupBox1, "GroupBox1", f.GroupBox1.Caption(), {8, 80, 161, 113}},
      {&f.ChbHide, "ChbHide", f.ChbHide.Caption(), {8, 16, 97, 17}},
      {&f.ChbSys, "ChbSys", f.ChbSys.Caption(), {8, 40, 97, 17}},
      {&f.ChbDir, "ChbDir", f.ChbDir.Caption(), {8, 64, 97, 17}},
      {&f.ChbRead, "ChbRead", f.ChbRead.Caption(), {8, 88, 97, 17}},
      {&f.GroupBox2, "GroupBox2", f.GroupBox2.Caption(), {176, 80, 145, 161}},
      {&f.ChbTime, "ChbTime", f.ChbTime.Caption(), {8, 16, 97, 17}},
      {&f.ChbSize, "ChbSize", f.ChbSize.Caption(), {8, 40, 97, 17}},
      {&f.ChbAttr, "ChbAttr", f.ChbAttr.Caption(), {8, 64, 97, 17}},
      {&f.ChbClass, "ChbClass", f.ChbClass.Caption(), {8, 88, 97, 17}},
      {&f.ChbAbs, "ChbAbs", f.ChbAbs.Caption(), {8, 112, 97, 17}},
      {&f.ChbAll, "ChbAll", f.ChbAll.Caption(), {8, 136, 97, 17}},
      {&f.ChbDirOn, "ChbDirOn", f.ChbDirOn.Caption(), {16, 208, 137, 17}},
      {&f.BtnOutput, "BtnOutput", f.BtnOutput.Caption(), {8, 248, 105, 25}},
      {&f.BtnClose, "BtnClose", f.BtnClose.Caption(), {240, 248, 81, 25}},
  };
  const char* const captions[] = {"検索ディレクトリ： 例） /usr/share/", nullptr, "参照..", "出力ファイル：", nullptr,
                                  "参照..", "検索属性", "隠しファイル", "システム", "ディレクトリ", "Read Only",
                                  "出力項目", "時刻", "サイズ", "属性", "ディレクトリ階層", "絶対ディレクトリ",
                                  "すべて", "ディレクトリ下も検索", "出力", "閉じる"};
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    const TControl& c = controls[i];
    SCOPED_TRACE(c.name);
    ui::TRect expected = c.bounds;
    // A label widens to its text where the font draws it wider than designed.
    if (c.control == &f.Label1 || c.control == &f.Label2) {
      EXPECT_GE(c.control->Bounds().Width, expected.Width);
      expected.Width = c.control->Bounds().Width;
    }
    EXPECT_EQ(c.control->Bounds(), expected);
    EXPECT_EQ(c.control->Visible(), c.control != &f.ChbClass);
    EXPECT_TRUE(c.control->Enabled());
    if (captions[i] != nullptr) {
      EXPECT_EQ(c.caption, captions[i]);
    }
    EXPECT_EQ(c.caption.find('&'), std::string::npos);
  }
  EXPECT_EQ(f.EditDir.Text(), home + "/");
  EXPECT_EQ(f.EditOutput.Text(), home + "/list.csv");
  const std::pair<const ui::TCheckBox*, bool> initial[] = {
      {&f.ChbDirOn, false}, {&f.ChbHide, true}, {&f.ChbSys, true},   {&f.ChbDir, false},   {&f.ChbRead, true},
      {&f.ChbTime, true},   {&f.ChbSize, true}, {&f.ChbAttr, false}, {&f.ChbAll, false}, {&f.ChbClass, false},
      {&f.ChbAbs, false}};
  for (const auto& [box, ticked] : initial) EXPECT_EQ(box->Checked(), ticked) << box->Caption();
  EXPECT_EQ(f.EditOutput.Hint(), "出力ファイル名を指定します。ﾀﾞﾌﾞﾙｸﾘｯｸでﾌｧｲﾙを開きます。");
  EXPECT_EQ(f.EditDir.Hint(), "");
}

TEST_F(FormDirTest, FocusStartsOnOutputAndTabFollowsTheChain) {
  TFormDir& f = *form_;
  ASSERT_TRUE(test::WaitFor([&] { return f.BtnOutput.Focused(); }));
  const ui::TControl* const chain[] = {&f.EditDir, &f.BtnRefSearch, &f.ChbDirOn, &f.ChbHide, &f.ChbSys, &f.ChbDir,
                                       &f.ChbRead, &f.ChbTime, &f.ChbSize, &f.ChbAttr, &f.ChbAll, &f.ChbAbs,
                                       &f.EditOutput, &f.BtnRefOutputfile, &f.BtnClose, &f.BtnOutput};
  for (std::size_t i = 0; i < std::size(chain); ++i) {
    f.Window.FocusNext();
    EXPECT_TRUE(chain[i]->Focused()) << "step " << i + 1;
  }
  // Labels, group boxes and the hidden box never take it.
  const ui::TControl* const passive[] = {&f.Label1, &f.Label2, &f.GroupBox1, &f.GroupBox2, &f.ChbClass};
  for (const ui::TControl* control : passive) EXPECT_FALSE(control->TakesFocus());
}

TEST_F(FormDirTest, AllTicksTheFiveColumnBoxesAndNeverClearsThem) {
  TFormDir& f = *form_;
  ui::TCheckBox* five[] = {&f.ChbTime, &f.ChbSize, &f.ChbAttr, &f.ChbClass, &f.ChbAbs};
  for (ui::TCheckBox* box : five) box->SetChecked(false);
  f.ChbAll.Click();
  ASSERT_TRUE(f.ChbAll.Checked());
  for (ui::TCheckBox* box : five) EXPECT_TRUE(box->Checked()) << box->Caption();
  f.ChbAll.Click();
  EXPECT_FALSE(f.ChbAll.Checked());
  for (ui::TCheckBox* box : five) EXPECT_TRUE(box->Checked()) << box->Caption();
  // From code as from the user.
  for (ui::TCheckBox* box : five) box->SetChecked(false);
  f.ChbAll.SetChecked(true);
  for (ui::TCheckBox* box : five) EXPECT_TRUE(box->Checked()) << box->Caption();
}

TEST_F(FormDirTest, OutputWritesWhatTheControlsChoose) {
  UseTree();
  TFormDir& f = *form_;
  for (const char* name : {"file.txt", "sub", "sub/inner"}) test::SetMTime(tree_ / name, 0);
  setenv("TZ", "UTC", 1);
  f.BtnOutput.Click();
  EXPECT_EQ(OutputLines(), std::vector<std::string>{"file.txt,\"1970/01/01 00:00\",5"});
  EXPECT_FALSE(ui::TBusyCursor::Shown());

  f.ChbDir.SetChecked(true);
  f.ChbDirOn.SetChecked(true);
  f.ChbTime.SetChecked(false);
  f.ChbAttr.SetChecked(true);
  f.BtnOutput.Click();
  EXPECT_EQ(OutputLines(), (std::vector<std::string>{"file.txt,5,", "inner,0,", "sub,0,/Directory"}));

  // After All, clearing the time box still writes every column, with full paths.
  f.ChbAll.SetChecked(true);
  f.ChbTime.SetChecked(false);
  f.BtnOutput.Click();
  const std::string t = ",\"1970/01/01 00:00\",";
  EXPECT_EQ(OutputLines(), (std::vector<std::string>{tree_ / "file.txt" + t + "5,", tree_ / "sub" + t + "0,/Directory",
                                                     tree_ / "sub/inner" + t + "0,"}));
  EXPECT_EQ(f.ListingOptions().Columns, ocAll);
  unsetenv("TZ");
}

TEST_F(FormDirTest, FailedOutputShowsTheErrorBoxAndTheWindowGoesOn) {
  UseTree();
  TFormDir& f = *form_;
  const std::string bad = out_ / "missing/list.csv";
  f.EditOutput.SetText(bad);
  std::string name, text, caption;
  bool error_icon = false;
  int buttons = 0;
  WhenModal([&](TModal& box) {
    name = box.Name();
    text = box.Text();
    caption = box.Caption();
    error_icon = box.ErrorIcon();
    buttons = box.ButtonCount();
    box.Confirm();
  });
  f.BtnOutput.Click();
  EXPECT_EQ(name, "ErrorBox");
  EXPECT_EQ(text, "ファイル " + bad + " を作成できません.");
  EXPECT_EQ(caption, "Kestrum");
  EXPECT_TRUE(error_icon);
  EXPECT_EQ(buttons, 1);
  EXPECT_FALSE(ui::TBusyCursor::Shown());

  // The same command works once the path is mended.
  f.EditOutput.SetText(csv_);
  f.BtnOutput.Click();
  EXPECT_EQ(OutputLines().size(), 1u);
}

TEST_F(FormDirTest, SaveDialogStartsFromTheNameConfirmedLast) {
  TFormDir& f = *form_;
  const std::string first = out_ / "first";
  std::string name;
  WhenModal([&](TModal& dialog) {
    name = dialog.Name();
    dialog.Choose(first);
  });
  f.BtnRefOutputfile.Click();
  EXPECT_EQ(name, "SaveDialog1");
  // No extension is added.
  EXPECT_EQ(f.EditOutput.Text(), first);

  // Edited in between: the dialog still starts from the confirmed name; cancelling changes nothing.
  f.EditOutput.SetText("elsewhere.csv");
  std::string initial;
  WhenModal([&](TModal& dialog) {
    initial = dialog.FileName();
    dialog.Cancel();
  });
  f.BtnRefOutputfile.Click();
  EXPECT_EQ(initial, first);
  EXPECT_EQ(f.EditOutput.Text(), "elsewhere.csv");
}

TEST_F(FormDirTest, FolderPickerResultEndsInOneSeparator) {
  TFormDir& f = *form_;
  test::MakeDir(tree_ / "picked");
  const std::string start = tree_ / "start/";
  test::MakeDir(start);
  struct TCase {
    std::string chosen;  // empty: cancel
    std::string dir_after;
  };
  const TCase cases[] = {
      {tree_ / "picked", tree_ / "picked" + platform::kPathSeparator},
      {"", start},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.chosen);
    f.EditDir.SetText(start);
    std::string name, caption;
    WhenModal([&](TModal& dialog) {
      name = dialog.Name();
      caption = dialog.Caption();
      if (c.chosen.empty()) {
        dialog.Cancel();
      } else {
        dialog.Choose(c.chosen);
      }
    });
    f.BtnRefSearch.Click();
    EXPECT_EQ(name, "BrowseForFolder");
    EXPECT_EQ(caption, "フォルダを選んで下さい");
    EXPECT_EQ(f.EditDir.Text(), c.dir_after);
  }
}

TEST_F(FormDirTest, AboutShowsTheBoxModallyAgainAndAgain) {
  TFormDir& f = *form_;
  TDlgVersion box(&f.Window);
  f.SetAboutBox(&box);
  for (int i = 0; i < 2; ++i) {
    std::string shown;
    WhenModal([&](TModal& modal) {
      shown = modal.Name();
      box.Button1.Click();
    });
    f.About1.Click();
    EXPECT_EQ(shown, "DlgVersion");
    EXPECT_FALSE(box.Window.Visible());
  }
}

// The creation step: the stored settings and the program's arguments. The
// window is shown after it, as start-up does.
class FormCreateTest : public ::testing::Test {
 protected:
  void SetUp() override { form_ = std::make_unique<TFormDir>(); }

  // Runs the creation step with `arguments`; the message of its failure, or empty.
  std::string Create(const std::vector<std::string>& arguments = {}) {
    try {
      form_->FormCreate(arguments);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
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
  // Nothing was stored.
  EXPECT_FALSE(test::Exists(settings_.file()));
}

}  // namespace
}  // namespace kestrum
