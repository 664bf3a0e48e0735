// The store's registry medium: a main key of the test's own below
// HKEY_CURRENT_USER, never the user's settings; the rules shared with Linux
// are tested in settings_store_test.
#include "settings/settings_backend.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <gtest/gtest.h>

#include "listing/options.h"
#include "platform/local_text.h"
#include "registry_key_win32.h"
#include "settings/batch.h"
#include "settings/settings_store.h"
#include "test_support.h"

namespace kestrum {
namespace {

using test::FailureOf;
using test::TRegValue;

constexpr const char* kSections[] = {"Display", "Search", "Output", "Option", "Input"};

class SettingsBackendTest : public ::testing::Test {
 protected:
  // Subkeys and values of the key `below` the main key; -1, -1 when it is missing.
  std::pair<int, int> Counts(const std::string& below) const {
    HKEY key = key_.Open(below);
    if (key == nullptr) return {-1, -1};
    DWORD subkeys = 0;
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    return {static_cast<int>(subkeys), static_cast<int>(values)};
  }

  // The main key of the test's own, unique to the process and the test.
  const test::TSettingsKey key_{"backend"};
  const std::string& main_ = key_.path();
};

TEST_F(SettingsBackendTest, FirstStartTakesTheDefaultsAndLeavesAnEmptyMainKey) {
  ASSERT_EQ(Counts(""), std::make_pair(-1, -1));
  TSavedSettings values = DefaultSettings();
  int loaded = 0;
  ReadSavedSettings(values, [&](const TSettingRow&) { ++loaded; });
  EXPECT_EQ(loaded, 15);
  EXPECT_EQ(values.DisplayTop, 107);
  EXPECT_EQ(values.DisplayLeft, 192);
  EXPECT_TRUE(values.SearchHide && values.SearchSystem && values.SearchReadonly && values.OutputTime &&
              values.OutputSize);
  EXPECT_FALSE(values.SearchDir || values.OutputAttr || values.OutputDir || values.OutputAbs || values.OutputAll ||
               values.OptionSubfolder);
  EXPECT_EQ(values.InputFile, "C:\\");
  EXPECT_EQ(values.OutputFile, "C:\\list.csv");
  // Loading made the main key, and nothing in it.
  EXPECT_EQ(Counts(""), std::make_pair(0, 0));
}

TEST_F(SettingsBackendTest, FirstSaveStoresFifteenStringValuesInFiveSections) {
  TSavedSettings written = DefaultSettings();
  written.DisplayTop = -20;
  written.OutputDir = true;
  written.OptionSubfolder = true;
  written.InputFile = "C:\\\x95\x5c \"a, b\"\\";  // 表 ends in the byte of a backslash
  written.OutputFile = "";
  WriteSavedSettings(written);

  EXPECT_EQ(Counts(""), std::make_pair(5, 0));
  int values = 0;
  for (const char* section : kSections) values += Counts(section).second;
  EXPECT_EQ(values, 15);
  const std::pair<const char*, std::string> expected[] = {
      {"Top", "-20"}, {"Left", "192"}, {"Hide", "1"},      {"System", "1"}, {"Dir", "0"},
      {"Readonly", "1"}, {"Time", "1"}, {"Size", "1"},     {"Attr", "0"},   {"Dir", "1"},
      {"Abs", "0"},   {"All", "0"},    {"Subfolder", "1"}, {"File", written.InputFile}, {"File", ""},
  };
  for (std::size_t i = 0; i < kSettingRows.size(); ++i) {
    const TSettingRow& row = kSettingRows[i];
    SCOPED_TRACE(std::string(row.Section) + "\\" + row.Name);
    ASSERT_STREQ(row.Name, expected[i].first);
    const TRegValue value = key_.Get(row.Section, row.Name);
    EXPECT_EQ(value.Type, static_cast<DWORD>(REG_SZ));
    // The text and one zero byte.
    EXPECT_EQ(value.Data, expected[i].second + std::string(1, '\0'));
  }

  TSavedSettings read = DefaultSettings();
  ReadSavedSettings(read);
  EXPECT_EQ(read.DisplayTop, -20);
  EXPECT_TRUE(read.OutputDir);
  EXPECT_EQ(read.InputFile, written.InputFile);
  EXPECT_EQ(read.OutputFile, "");
}

TEST_F(SettingsBackendTest, DataOfAnotherKindFailsNamingTheValue) {
  key_.Set("Display", "Top", REG_DWORD, std::string("\x05\x00\x00\x00", 4));
  TSavedSettings values = DefaultSettings();
  int loaded = 0;
  EXPECT_EQ(FailureOf([&] { ReadSavedSettings(values, [&](const TSettingRow&) { ++loaded; }); }),
            platform::MessageText("'Top' のデータ型が不正です"));
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(values.DisplayTop, 107);

  // The values before it are in; the rest keep what they were.
  key_.Set("Display", "Top", REG_SZ, "-20");
  key_.Set("Search", "Hide", REG_SZ, "0");
  key_.Set("Output", "Time", REG_BINARY, "1");
  key_.Set("Output", "Size", REG_SZ, "0");
  values = DefaultSettings();
  loaded = 0;
  EXPECT_EQ(FailureOf([&] { ReadSavedSettings(values, [&](const TSettingRow&) { ++loaded; }); }),
            platform::MessageText("'Time' のデータ型が不正です"));
  EXPECT_EQ(loaded, 6);
  EXPECT_EQ(values.DisplayTop, -20);
  EXPECT_FALSE(values.SearchHide);
  EXPECT_TRUE(values.OutputSize);
}

TEST_F(SettingsBackendTest, DataAsStoredUpToItsFirstZeroByte) {
  struct TCase {
    const char* section;
    const char* name;
    DWORD type;
    std::string data;
    std::string field;  // as it is written back
  };
  const TCase cases[] = {
      // Empty data is the empty text, whatever its kind: a path empty, a number its default.
      {"Input", "File", REG_SZ, "", ""},
      {"Input", "File", REG_DWORD, "", ""},
      {"Display", "Left", REG_DWORD, "", "192"},
      {"Output", "File", REG_SZ, std::string(1, '\0'), ""},
      // An expandable text is taken as stored.
      {"Input", "File", REG_EXPAND_SZ, std::string("%TEMP%\\\0", 8), "%TEMP%\\"},
      {"Display", "Top", REG_EXPAND_SZ, std::string("-5\0", 3), "-5"},
      // A zero byte ends the text.
      {"Output", "File", REG_SZ, std::string("C:\\a.csv\0C:\\b.csv\0", 18), "C:\\a.csv"},
      {"Display", "Top", REG_SZ, std::string("12\0x", 4), "12"},
      // Data without its zero byte.
      {"Input", "File", REG_SZ, "D:\\", "D:\\"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "\\" + c.name + " kind " + std::to_string(c.type) + " \"" + c.data + "\"");
    RegDeleteTreeA(HKEY_CURRENT_USER, main_.c_str());
    key_.Set(c.section, c.name, c.type, c.data);
    TSavedSettings values = DefaultSettings();
    EXPECT_EQ(FailureOf([&] { ReadSavedSettings(values); }), "");
    std::string field;
    for (const TSettingRow& row : kSettingRows) {
      if (std::string_view(row.Section) != c.section || std::string_view(row.Name) != c.name) continue;
      if (const auto* path = std::get_if<std::string TSavedSettings::*>(&row.Field)) field = values.**path;
      if (const auto* number = std::get_if<std::int32_t TSavedSettings::*>(&row.Field)) {
        field = std::to_string(values.**number);
      }
    }
    EXPECT_EQ(field, c.field);
  }
}

TEST_F(SettingsBackendTest, StoredAllGivesEveryColumnOverAStoredTime) {
  key_.Set("Output", "Time", REG_SZ, std::string("0\0", 2));
  key_.Set("Output", "All", REG_SZ, std::string("1\0", 2));
  const TListingOptions options = BatchListingOptions("C:\\data\\", "C:\\out.csv");
  EXPECT_EQ(options.Columns, ocAll);
  EXPECT_EQ(options.RootPrefix, "C:\\data\\");
  EXPECT_EQ(options.OutputPath, "C:\\out.csv");
}

TEST_F(SettingsBackendTest, SectionThatCannotBeCreatedFailsTheSave) {
  // Below a volatile key, only volatile keys can be made. (Its parent is
  // made first: keys made on the way take the options of the last one.)
  const std::string parent = test::TSettingsKey::kParent;
  for (const auto& [path, options] : {std::pair(parent, DWORD{REG_OPTION_NON_VOLATILE}),
                                      std::pair(main_, DWORD{REG_OPTION_VOLATILE})}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  EXPECT_EQ(FailureOf([] { WriteSavedSettings(DefaultSettings()); }),
            platform::MessageText("キー Display の作成に失敗しました"));
  EXPECT_EQ(Counts(""), std::make_pair(0, 0));

  // Once the key can take sections, the whole save is repeated.
  RegDeleteTreeA(HKEY_CURRENT_USER, main_.c_str());
  EXPECT_EQ(FailureOf([] { WriteSavedSettings(DefaultSettings()); }), "");
  EXPECT_EQ(Counts(""), std::make_pair(5, 0));
}

TEST_F(SettingsBackendTest, MainKeyThatCannotBeMadeReadsAsDefaultsAndFailsTheSave) {
  // No key name may be that long.
  SetSettingsLocation(main_ + "\\" + std::string(300, 'k'));
  TSavedSettings values = DefaultSettings();
  EXPECT_EQ(FailureOf([&] { ReadSavedSettings(values); }), "");
  EXPECT_EQ(values.DisplayTop, 107);
  EXPECT_EQ(FailureOf([] { WriteSavedSettings(DefaultSettings()); }),
            platform::MessageText("キー Display の作成に失敗しました"));
}

}  // namespace
}  // namespace kestrum
