// The main window's behaviour, driven through the control layer: the same
// source runs on every toolkit.
#include "ui/dir.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "form_dir_fixture.h"
#include "held_walk.h"
#include "platform/directory.h"
#include "platform/local_time.h"
#include "settings/settings_backend.h"
#include "settings/settings_store.h"
#include "settings_medium.h"
#include "test_support.h"
#include "ui/version.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

using test::TIsolatedSettings;
using test::TModal;
using test::TTempDir;
using test::WhenModal;

class FormDirTest : public test::TFormDirFixture {
 protected:
  void SetUp() override {
    TFormDirFixture::SetUp();
    form_->Window.Show();
  }

  // Sets the two paths to a small tree and an output file of the test's own.
  void UseTree() {
    TFormDirFixture::UseTree();
    test::MakeDir(tree_ / "sub");
    test::WriteFile(tree_ / "sub/inner", "");
  }

  std::vector<std::string> OutputLines() const {
    std::vector<std::string> lines = test::Lines(test::ReadFile(csv_));
    std::sort(lines.begin(), lines.end());
    return lines;
  }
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
  const std::string folder = DefaultFolder();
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
  const std::string label1 = "検索ディレクトリ： 例） " + std::string(platform::kExampleDirectory);
  const char* const captions[] = {label1.c_str(), nullptr, "参照..", "出力ファイル：", nullptr,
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
  EXPECT_EQ(f.EditDir.Text(), folder);
  EXPECT_EQ(f.EditOutput.Text(), folder + "list.csv");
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
  // Local midnight of 1970-01-01 in whatever zone the tests run.
  for (const char* name : {"file.txt", "sub", "sub/inner"}) {
    test::SetMTime(tree_ / name, -platform::LocalUtcOffsetNow());
  }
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
}

TEST_F(FormDirTest, FailedOutputShowsTheErrorBoxAndTheWindowGoesOn) {
  UseTree();
  TFormDir& f = *form_;
  const std::string bad = out_ / "missing/list.csv";
  f.EditOutput.SetText(bad);
  std::string name, text, caption;
  bool error_icon = false;
  int buttons = 0;
  std::optional<test::TModalWatch> boxes(std::in_place, [&](TModal& box) {
    name = box.Name();
    text = box.Text();
    caption = box.Caption();
    error_icon = box.ErrorIcon();
    buttons = box.ButtonCount();
    box.Confirm();
  });
  f.BtnOutput.Click();
  // The run's failure, from its own thread, is shown once.
  EXPECT_EQ(boxes->Count(), 1);
  boxes.reset();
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

// A run held as it starts "sub": the caption counts the entries listed so
// far from half a second on, and the window's controls take no input.
TEST_F(FormDirTest, RunShowsItsCountInTheCaptionAndTheControlsTakeNoInput) {
  UseTree();
  TFormDir& f = *form_;
  f.ChbDirOn.SetChecked(true);
  // Outside a run, the same click clears and ticks the box.
  test::UserClick(f.ChbHide);
  EXPECT_FALSE(f.ChbHide.Checked());
  test::UserClick(f.ChbHide);
  ASSERT_TRUE(f.ChbHide.Checked());

  test::THeldWalk held(tree_ / "sub/");
  std::string caption;
  bool busy = false;
  test::When([&] { return held.Reached() && f.Window.Caption() != "Kestrum"; },
             [&] {
               caption = f.Window.Caption();
               busy = ui::TBusyCursor::Shown();
               // A press of Close would store the settings and close the window.
               const ui::TControl* const clicked[] = {&f.ChbHide, &f.BtnClose, &f.BtnOutput, &f.EditDir};
               for (const ui::TControl* control : clicked) test::UserClick(*control);
               held.Release();
             });
  f.BtnOutput.Click();
  EXPECT_EQ(caption, "Kestrum - 1");
  EXPECT_TRUE(busy);
  EXPECT_TRUE(f.ChbHide.Checked());
  EXPECT_TRUE(f.Window.Visible());
  EXPECT_EQ(f.Window.Caption(), "Kestrum");
  EXPECT_FALSE(ui::TBusyCursor::Shown());
  EXPECT_EQ(OutputLines().size(), 2u);
}

// Escape stops a run (and a close request stops it and closes the window):
// the output file is left empty, nothing is shown, the caption and the
// cursor come back, nothing is stored.
TEST_F(FormDirTest, EscapeOrCloseStopsTheRunAndNothingIsShown) {
  UseTree();
  TFormDir& f = *form_;
  f.ChbDirOn.SetChecked(true);
  struct TCase {
    const char* name;
    void (*stop)(const ui::TWindow& window);
    bool open_after;
  };
  const TCase cases[] = {{"Escape", test::UserEscape, true}, {"close", test::UserClose, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    f.Window.Show();
    test::THeldWalk held(tree_ / "sub/");
    bool open_while_running = false;
    test::When([&] { return held.Reached() && f.Window.Caption() != "Kestrum"; },
               [&] {
                 c.stop(f.Window);
                 // The window waits for the run to end.
                 open_while_running = f.Window.Visible();
                 held.Release();
               });
    const test::TModalWatch boxes([](TModal& box) { box.Confirm(); });
    f.BtnOutput.Click();
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(test::ReadFile(csv_), "");
    EXPECT_TRUE(open_while_running);
    EXPECT_EQ(f.Window.Visible(), c.open_after);
    EXPECT_EQ(f.Window.Caption(), "Kestrum");
    EXPECT_FALSE(ui::TBusyCursor::Shown());
  }
  TSavedSettings stored;
  ReadSavedSettings(stored);
  EXPECT_FALSE(stored.OptionSubfolder);

  // Output works again, the whole listing.
  f.Window.Show();
  f.BtnOutput.Click();
  EXPECT_EQ(OutputLines().size(), 2u);
}

// How the program ends, in a child process of its own: an unattended run
// that Escape or a close request stops ends it with status 1; a close
// request during an ordinary run ends it as a close does, with status 0.
struct TEnding {
  const char* name;
  bool batch;
  void (*stop)(const ui::TWindow& window);
  int status;
};

[[noreturn]] void RunAndStop(const TEnding& ending) {
  // Static: removed by the exit that ends the child.
  static const TIsolatedSettings settings;
  static const TTempDir tree;
  static const TTempDir out;
  test::WriteFile(tree / "file.txt", "");
  test::MakeDir(tree / "sub");
  TFormDir f;
  f.FormCreate(ending.batch ? std::vector<std::string>{tree.prefix(), out / "list.csv"}
                            : std::vector<std::string>{tree.prefix()});
  f.EditOutput.SetText(out / "list.csv");
  f.ChbDirOn.SetChecked(true);
  f.Window.Show();
  test::THeldWalk held(tree / "sub/");
  test::When([&] { return held.Reached(); },
             [&] {
               ending.stop(f.Window);
               held.Release();
             });
  // An unattended run starts from its timer, an ordinary one from Output.
  if (!ending.batch) test::When([] { return true; }, [&] { f.BtnOutput.Click(); });
  test::RunUntilTheProgramEnds();
}

TEST(FormDirDeathTest, StoppedUnattendedRunEndsWithOneAndClosedOrdinaryRunWithZero) {
  // A fresh program in the child: the toolkit's threads do not survive a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TEnding endings[] = {
      {"Escape, unattended", true, test::UserEscape, 1},
      {"close, unattended", true, test::UserClose, 1},
      {"close, ordinary", false, test::UserClose, 0},
  };
  for (const TEnding& ending : endings) {
    SCOPED_TRACE(ending.name);
    EXPECT_EXIT(RunAndStop(ending), ::testing::ExitedWithCode(ending.status), "");
  }
}

// How start-up's run with windows ends, in a child process of its own: an
// unattended run that failed (its error box answered) or never began ends the
// program with status 1 once its window is closed, with Close (which stores
// the settings) or from the title bar; a completed one ends it with 0 at
// once, an ordinary session closed with Close with 0. The child says on
// standard error what it saw as it closed the window.
struct TWindowsEnd {
  const char* name;
  bool unattended;
  // The output file in a folder that does not exist: the run fails.
  bool fails;
  // How the window is closed; nullptr: not at all.
  void (*close)(TFormDir& form);
  int status;
  // What the child said.
  const char* said;
};

void PressClose(TFormDir& form) { test::UserClick(form.BtnClose); }
void CloseFromTheTitleBar(TFormDir& form) { test::UserClose(form.Window); }
// Closed as the window opens: the run's timer never fires.
void CloseBeforeTheRun(TFormDir& form) {
  form.Timer1.Stop();
  test::UserClose(form.Window);
}

[[noreturn]] void RunWindowsToTheEnd(const TWindowsEnd& end) {
  // Static: removed by the exit that ends the child.
  static const TIsolatedSettings settings;
  static const TTempDir tree;
  static const TTempDir out;
  test::WriteFile(tree / "file.txt", "");
  std::vector<std::string> args = {tree.prefix()};
  if (end.unattended) args.push_back(end.fails ? out / "missing/list.csv" : out / "list.csv");
  TFormDir form;
  std::string shown;
  const auto close = [&] {
    end.close(form);
    TSavedSettings stored;
    stored.OutputFile = "none";
    ReadSavedSettings(stored);
    std::cerr << "closed after \"" << shown << "\", stored: " << stored.OutputFile << std::endl;
  };
  if (end.fails) {
    WhenModal([&](TModal& box) {
      shown = box.Name() + ": " + box.Text();
      box.Confirm();
      test::When([] { return true; }, close);
    });
  } else if (end.close != nullptr) {
    test::When([] { return true; }, close);
  }
  test::RunUntilTheProgramEnds([&](ui::TApplication& app) { return RunWindows(app, form, args); });
}

TEST(FormDirDeathTest, UnattendedRunThatDidNotCompleteEndsWithOneHoweverItsWindowCloses) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TWindowsEnd ends[] = {
      {"failed, Close", true, true, PressClose, 1, "closed after \"ErrorBox: .*missing.*\", stored: .*missing"},
      {"failed, title bar", true, true, CloseFromTheTitleBar, 1,
       "closed after \"ErrorBox: .*missing.*\", stored: none"},
      {"closed before the run", true, false, CloseBeforeTheRun, 1, "closed after \"\", stored: none"},
      {"completed", true, false, nullptr, 0, ""},
      {"ordinary, Close", false, false, PressClose, 0, "closed after \"\", stored: "},
  };
  for (const TWindowsEnd& end : ends) {
    SCOPED_TRACE(end.name);
    EXPECT_EXIT(RunWindowsToTheEnd(end), ::testing::ExitedWithCode(end.status), end.said);
  }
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

// The creation step with what an earlier run or the user stored, in the
// build's settings medium, and what Close stores there. The window is shown
// after it, as start-up does.
class FormCreateTest : public ::testing::Test {
 protected:
  void SetUp() override { form_ = std::make_unique<TFormDir>(); }

  // Runs the creation step with `arguments`; the message of its failure, or empty.
  std::string Create(const std::vector<std::string>& arguments = {}) {
    return test::FailureOf([&] { form_->FormCreate(arguments); });
  }

  // The ticked boxes, by name, in the order of the stored values.
  std::vector<std::string> Ticked() const {
    std::vector<std::string> names;
    const std::pair<const ui::TCheckBox*, const char*> boxes[] = {
        {&f().ChbHide, "ChbHide"}, {&f().ChbSys, "ChbSys"},   {&f().ChbDir, "ChbDir"},   {&f().ChbRead, "ChbRead"},
        {&f().ChbTime, "ChbTime"}, {&f().ChbSize, "ChbSize"}, {&f().ChbAttr, "ChbAttr"}, {&f().ChbClass, "ChbClass"},
        {&f().ChbAbs, "ChbAbs"},   {&f().ChbAll, "ChbAll"},   {&f().ChbDirOn, "ChbDirOn"}};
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

  std::optional<test::TSettingsMedium> medium_{std::in_place};
  std::unique_ptr<TFormDir> form_;
  std::string error_text_;
  const std::string folder_ = DefaultFolder();
  const std::vector<std::string> initial_ticks_ = {"ChbHide", "ChbSys", "ChbRead", "ChbTime", "ChbSize"};
};

TEST_F(FormCreateTest, FirstStartTakesTheDefaultsAndCloseStoresEveryValueAsText) {
  EXPECT_EQ(Create(), "");
  EXPECT_EQ(f().Window.Position(), (ui::TPoint{192, 107}));
  EXPECT_EQ(Ticked(), initial_ticks_);
  EXPECT_EQ(f().EditDir.Text(), folder_);
  EXPECT_EQ(f().EditOutput.Text(), folder_ + "list.csv");
  EXPECT_FALSE(f().BatchMode());
  EXPECT_FALSE(f().Timer1.Active());
  f().Window.Show();
  EXPECT_EQ(f().Window.Position(), (ui::TPoint{192, 107}));

  f().ChbDir.SetChecked(true);
  f().BtnClose.Click();
  EXPECT_FALSE(f().Window.Visible());
  EXPECT_EQ(medium_->Values(),
            (std::vector<std::string>{"Display/Left=192", "Display/Top=107", "Input/File=" + folder_,
                                      "Option/Subfolder=0", "Output/Abs=0", "Output/All=0", "Output/Attr=0",
                                      "Output/Dir=0", "Output/File=" + folder_ + "list.csv", "Output/Size=1",
                                      "Output/Time=1", "Search/Dir=1", "Search/Hide=1", "Search/Readonly=1",
                                      "Search/System=1"}));
}

TEST_F(FormCreateTest, StoredValuesReachTheControlsInTableOrder) {
  const char* const values[][3] = {
      {"Display", "Top", "-20"},   {"Display", "Left", "-5"},   {"Search", "Hide", "0"},
      {"Search", "System", "2"},   {"Search", "Dir", "-1"},     {"Search", "Readonly", "word"},
      {"Output", "Time", "0"},     {"Output", "Size", "0"},     {"Output", "Abs", "0"},
      {"Output", "All", "1"},      {"Output", "File", ""},      {"Option", "Subfolder", "1"},
      {"Input", "File", "/data/a, \"b\" 日本/"}};
  for (const auto& value : values) medium_->StoreText(value[0], value[1], value[2]);
  EXPECT_EQ(Create(), "");
  // Moved there without any check against the screen; showing it brings
  // the frame onto the screen (the framed window tests show where).
  EXPECT_EQ(f().Window.Position(), (ui::TPoint{-5, -20}));
  f().Window.Show();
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
  medium_->StoreText("Output", "Time", "0");
  medium_->StoreText("Output", "Attr", "1");
  medium_->StoreText("Output", "All", "0");
  EXPECT_EQ(Create(), "");
  EXPECT_EQ(Ticked(), (std::vector<std::string>{"ChbHide", "ChbSys", "ChbRead", "ChbSize", "ChbAttr"}));
}

TEST_F(FormCreateTest, ArgumentsReplaceThePathsAndTwoArmTheBatch) {
  medium_->StoreText("Input", "File", "/stored/");
  medium_->StoreText("Output", "File", "/stored.csv");
  EXPECT_EQ(Create({"/one/"}), "");
  EXPECT_EQ(f().EditDir.Text(), "/one/");
  EXPECT_EQ(f().EditOutput.Text(), "/stored.csv");
  EXPECT_FALSE(f().BatchMode());
  EXPECT_FALSE(f().Timer1.Active());
  EXPECT_EQ(f().ExitStatus(), 0);
  // Close stores the argument as the directory.
  f().Window.Show();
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

// A value of another kind than text, of each kind the medium has.
TEST_F(FormCreateTest, FailedLoadLeavesTheArgumentsUnapplied) {
  struct TCase {
    const char* text_section;  // a text stored before the failing value; null: none
    const char* text_name;
    const char* text;
    const char* section;  // the value of another kind
    const char* name;
    const char* failure;
    ui::TPoint position;  // the designed one until the position is read
    std::vector<std::string> ticked;
  };
  const TCase cases[] = {
      {nullptr, nullptr, nullptr, "Display", "Top", "'Top' のデータ型が不正です", {192, 106}, initial_ticks_},
      {"Display", "Top", "-20", "Display", "Left", "'Left' のデータ型が不正です", {192, -20}, initial_ticks_},
      {"Search", "Hide", "0", "Output", "File", "'File' のデータ型が不正です", {192, 107},
       {"ChbSys", "ChbRead", "ChbTime", "ChbSize"}},
  };
  for (int kind = 0; kind < test::TSettingsMedium::OtherKinds(); ++kind) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.section) + "/" + c.name + " of kind " + std::to_string(kind));
      // Gone before its settings' place: the toolkit's dialogs store their state there as they go.
      form_.reset();
      medium_.emplace();
      if (c.text_section != nullptr) medium_->StoreText(c.text_section, c.text_name, c.text);
      medium_->StoreOtherKind(c.section, c.name, kind);
      form_ = std::make_unique<TFormDir>();
      EXPECT_EQ(Create({"/arg/", "/arg.csv"}), c.failure);
      EXPECT_EQ(f().Window.Position(), c.position);
      EXPECT_EQ(Ticked(), c.ticked);
      EXPECT_EQ(f().EditDir.Text(), folder_);
      EXPECT_EQ(f().EditOutput.Text(), folder_ + "list.csv");
      EXPECT_FALSE(f().BatchMode());
      EXPECT_FALSE(f().Timer1.Active());
      // The unattended run that was asked for never begins.
      EXPECT_EQ(f().ExitStatus(), 1);
    }
  }
}

TEST_F(FormCreateTest, CloseThatCannotStoreKeepsTheWindowOpen) {
  medium_->Block(true);
  EXPECT_EQ(Create(), "");
  f().Window.Show();
  AnswerErrorBox();
  f().BtnClose.Click();
  EXPECT_EQ(error_text_, "キー Display の作成に失敗しました.");
  EXPECT_TRUE(f().Window.Visible());

  // Once the store can be written, Close saves the whole and closes.
  medium_->Block(false);
  f().BtnClose.Click();
  EXPECT_FALSE(f().Window.Visible());
  const std::vector<std::string> values = medium_->Values();
  for (const char* value : {"Search/Dir=0", "Search/Hide=1", "Search/Readonly=1", "Search/System=1"}) {
    EXPECT_NE(std::find(values.begin(), values.end(), value), values.end()) << value;
  }
}

TEST_F(FormCreateTest, FailedBatchRunShowsTheErrorAndStaysOpen) {
  TTempDir tree;
  const std::string bad = tree / "missing/list.csv";
  EXPECT_EQ(Create({tree.prefix(), bad}), "");
  f().Window.Show();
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
  EXPECT_EQ(medium_->Values(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestrum
