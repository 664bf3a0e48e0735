// The main window's creation step and Close with the stored settings in the
// Win32 backend's medium, the registry: values as a user or an earlier run
// left them below a main key of the test's own, and what Close writes there.
#include "ui/dir.h"

#include <windows.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "settings/settings_backend.h"
#include "test_support.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

class FormCreateWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    static int count = 0;
    main_ = std::string(kParent) + "\\dir-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
    SetSettingsLocation(main_);
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, main_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, kParent);
  }

  void Store(const char* section, const char* name, DWORD type, const std::string& data) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (main_ + "\\" + section).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
  }
  void StoreText(const char* section, const char* name, const std::string& text) const {
    Store(section, name, REG_SZ, text + '\0');
  }

  // A stored value as "<type>:<data without the terminator>"; "" when missing.
  std::string Stored(const char* section, const char* name) const {
    char data[1024] = {};
    DWORD size = sizeof(data), type = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, (main_ + "\\" + section).c_str(), name, RRF_RT_ANY, &type, data, &size) !=
        ERROR_SUCCESS) {
      return "";
    }
    return std::to_string(type) + ":" + std::string(data, size > 0 ? size - 1 : 0);
  }

  // Runs the creation step of `form` with `arguments`; the message of its failure, or empty.
  std::string Create(TFormDir& form, const std::vector<std::string>& arguments = {}) {
    return test::FailureOf([&] { form.FormCreate(arguments); });
  }

  static constexpr const char* kParent = "Software\\KestrumTest";
  std::string main_;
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

  TFormDir batch;
  EXPECT_EQ(Create(batch, {"D:\\", "D:\\out.csv"}), "");
  EXPECT_EQ(batch.EditDir.Text(), "D:\\");
  EXPECT_EQ(batch.EditOutput.Text(), "D:\\out.csv");
  EXPECT_TRUE(batch.BatchMode());
  EXPECT_TRUE(batch.Timer1.Active());
  batch.Timer1.Stop();
}

TEST_F(FormCreateWin32Test, ValueOfAnotherKindFailsTheLoadAndLeavesTheArgumentsUnapplied) {
  Store("Display", "Top", REG_DWORD, std::string("\x05\0\0\0", 4));
  TFormDir form;
  EXPECT_EQ(Create(form, {"D:\\", "D:\\out.csv"}), "'Top' のデータ型が不正です");
  EXPECT_EQ(form.EditDir.Text(), "C:\\");
  EXPECT_FALSE(form.BatchMode());
  EXPECT_FALSE(form.Timer1.Active());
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

}  // namespace
}  // namespace kestrum
