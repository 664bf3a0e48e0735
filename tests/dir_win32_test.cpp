// The main window's creation step and Close with the stored settings in the
// Win32 backend's medium, the registry: values as a user or an earlier run
// left them below a main key of the test's own, and what Close writes there.
#include "ui/dir.h"

#include <windows.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "registry_key_win32.h"
#include "settings/settings_backend.h"
#include "test_support.h"
#include "ui/toolkit/native_win32.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

class FormCreateWin32Test : public ::testing::Test {
 protected:
  // Stores `text` as `section`\`name`, as a user or an earlier run may.
  void StoreText(const char* section, const char* name, const std::string& text) const {
    key_.Set(section, name, REG_SZ, text + '\0');
  }

  // A stored value as "<type>:<data without the terminator>"; "" when missing.
  std::string Stored(const char* section, const char* name) const {
    test::TRegValue value = key_.Get(section, name);
    if (value.Type == REG_NONE) return "";
    if (!value.Data.empty() && value.Data.back() == '\0') value.Data.pop_back();
    return std::to_string(value.Type) + ":" + value.Data;
  }

  // Runs the creation step of `form` with `arguments`; the message of its failure, or empty.
  std::string Create(TFormDir& form, const std::vector<std::string>& arguments = {}) {
    return test::FailureOf([&] { form.FormCreate(arguments); });
  }

  // The main key of the test's own, unique to the process and the test.
  const test::TSettingsKey key_{"dir"};
  const std::string& main_ = key_.path();
};

TEST_F(FormCreateWin32Test, FirstStartTakesTheDefaultsAndCloseStoresEveryValueAsText) {
  TFormDir form;
  EXPECT_EQ(Create(form), "");
  EXPECT_EQ(form.Window.Position(), (ui::TPoint{192, 107}));
  EXPECT_EQ(form.EditDir.Text(), "C:\\");
  EXPECT_EQ(form.EditOutput.Text(), "C:\\list.csv");
  form.Window.Show();
  form.ChbDir.SetChecked(true);
  form.BtnClose.Click();
  EXPECT_FALSE(form.Window.Visible());
  const std::pair<const char*, const char*> values[] = {
      {"Display", "Left"}, {"Display", "Top"},  {"Input", "File"},  {"Option", "Subfolder"}, {"Output", "File"},
      {"Output", "Time"},  {"Output", "All"},   {"Search", "Dir"},  {"Search", "Hide"}};
  const char* const expected[] = {"1:192", "1:107", "1:C:\\", "1:0", "1:C:\\list.csv", "1:1", "1:0", "1:1", "1:1"};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(Stored(values[i].first, values[i].second), expected[i]) << values[i].first << '\\' << values[i].second;
  }
}

TEST_F(FormCreateWin32Test, StoredValuesReachTheControlsAndArgumentsReplaceThePaths) {
  StoreText("Display", "Top", "-20");
  StoreText("Display", "Left", "-5");
  StoreText("Search", "Hide", "0");
  StoreText("Output", "Time", "0");
  StoreText("Output", "All", "1");
  StoreText("Input", "File", "C:\\表\\");
  StoreText("Output", "File", "");
  TFormDir form;
  EXPECT_EQ(Create(form), "");
  EXPECT_EQ(form.Window.Position(), (ui::TPoint{-5, -20}));
  EXPECT_FALSE(form.ChbHide.Checked());
  // All comes after the column boxes and ticks them, Time too.
  for (const ui::TCheckBox* box : {&form.ChbTime, &form.ChbSize, &form.ChbAttr, &form.ChbClass, &form.ChbAbs}) {
    EXPECT_TRUE(box->Checked()) << box->Caption();
  }
  EXPECT_EQ(form.EditDir.Text(), "C:\\表\\");
  EXPECT_EQ(form.EditOutput.Text(), "");
  EXPECT_EQ(form.ExitStatus(), 0);

  TFormDir batch;
  EXPECT_EQ(Create(batch, {"D:\\", "D:\\out.csv"}), "");
  EXPECT_EQ(batch.EditDir.Text(), "D:\\");
  EXPECT_EQ(batch.EditOutput.Text(), "D:\\out.csv");
  EXPECT_TRUE(batch.BatchMode());
  EXPECT_TRUE(batch.Timer1.Active());
  // Until its run completes.
  EXPECT_EQ(batch.ExitStatus(), 1);
  batch.Timer1.Stop();
}

TEST_F(FormCreateWin32Test, ValueOfAnotherKindFailsTheLoadAndLeavesTheArgumentsUnapplied) {
  key_.Set("Display", "Top", REG_DWORD, std::string("\x05\0\0\0", 4));
  TFormDir form;
  EXPECT_EQ(Create(form, {"D:\\", "D:\\out.csv"}), "'Top' のデータ型が不正です");
  EXPECT_EQ(form.EditDir.Text(), "C:\\");
  EXPECT_FALSE(form.BatchMode());
  EXPECT_FALSE(form.Timer1.Active());
  // The unattended run that was asked for never begins.
  EXPECT_EQ(form.ExitStatus(), 1);
}

TEST_F(FormCreateWin32Test, CloseThatCannotStoreShowsTheErrorAndKeepsTheWindowOpen) {
  // A main key whose name is too long for the registry: it can be neither made nor opened.
  SetSettingsLocation(main_ + "\\" + std::string(300, 'k'));
  TFormDir form;
  EXPECT_EQ(Create(form), "");
  form.Window.Show();
  std::string text;
  test::WhenModal([&](test::TModal& box) {
    text = box.Text();
    box.Confirm();
  });
  form.BtnClose.Click();
  EXPECT_EQ(text, "キー Display の作成に失敗しました.");
  EXPECT_TRUE(form.Window.Visible());
}

// A stored place where the frame would not lie wholly within the work area
// is brought back the least distance when the window is shown; one wholly
// within it is kept exactly. Close stores where the frame is.
TEST_F(FormCreateWin32Test, StoredPlaceOffTheScreenIsBroughtBack) {
  struct TCase {
    const char* left;
    const char* top;
    // Where the frame's edges go: a number is that edge's place, kRight and
    // kBottom the work area's edge.
    LONG x, y;
  };
  constexpr LONG kRight = -1000000, kBottom = -2000000;
  const TCase cases[] = {
      {"600", "300", 600, 300},          // wholly on the screen: exactly there
      {"3000", "2000", kRight, kBottom},  // a monitor since unplugged
      {"-5", "-20", 0, 0},                // the title bar above the screen
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.left) + ", " + c.top);
    StoreText("Display", "Left", c.left);
    StoreText("Display", "Top", c.top);
    TFormDir form;
    EXPECT_EQ(Create(form), "");
    form.Window.Show();
    HWND window = form.Window.Native().Handle;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    ASSERT_EQ(work.left, 0) << "a work area at the screen's corner";
    ASSERT_EQ(work.top, 0) << "a work area at the screen's corner";
    RECT frame{};
    GetWindowRect(window, &frame);
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    EXPECT_EQ(frame.left, c.x == kRight ? work.right - width : c.x);
    EXPECT_EQ(frame.top, c.y == kBottom ? work.bottom - height : c.y);
    EXPECT_TRUE(frame.left >= work.left && frame.top >= work.top && frame.right <= work.right &&
                frame.bottom <= work.bottom);
    form.BtnClose.Click();
    EXPECT_EQ(Stored("Display", "Left"), "1:" + std::to_string(frame.left));
    EXPECT_EQ(Stored("Display", "Top"), "1:" + std::to_string(frame.top));
  }
}

}  // namespace
}  // namespace kestrum
