// The store's rules through the Linux medium: the toolkit's settings file in
// a configuration folder of the test's own.
#include "settings/settings_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include <gtest/gtest.h>

#include "settings/settings_backend.h"
#include "test_support.h"

namespace kestrum {
namespace {

using test::FailureOf;
using test::MakeDir;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// A field as the store writes it.
std::string TextOfField(const TSavedSettings& values, const TSettingRow& row) {
  return std::visit(
      [&](auto field) {
        if constexpr (std::is_same_v<decltype(field), std::string TSavedSettings::*>) {
          return values.*field;
        } else {
          return std::to_string(values.*field);
        }
      },
      row.Field);
}

const TSettingRow& Row(std::string_view section, std::string_view name) {
  for (const TSettingRow& row : kSettingRows) {
    if (row.Section == section && row.Name == name) return row;
  }
  throw std::logic_error("no such row");
}

TEST(IntegerOfText, Conversions) {
  struct TCase {
    std::string_view text;
    std::optional<std::int32_t> value;
  };
  const TCase cases[] = {
      {"0", 0},
      {"5", 5},
      {" 5", 5},
      {"   -5", -5},
      {"+7", 7},
      {"00042", 42},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$1F", 31},
      {"$1f", 31},
      {"x10", 16},
      {"X10", 16},
      {"0x1f", 31},
      {"0X1F", 31},
      {"+$10", 16},
      {"-0x10", 16},  // a sign before hexadecimal digits is ignored
      {"$FFFFFFFF", -1},
      {"0x80000000", -2147483647 - 1},
      {"$000000001", 1},
      // Nothing that does not convert in full.
      {"", std::nullopt},
      {" ", std::nullopt},
      {"5 ", std::nullopt},
      {"\t5", std::nullopt},
      {"-", std::nullopt},
      {"- 5", std::nullopt},
      {"--1", std::nullopt},
      {"five", std::nullopt},
      {"5x", std::nullopt},
      {"1e3", std::nullopt},
      {"1,000", std::nullopt},
      {"FFFFFFFF", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"$ 1", std::nullopt},
      {"0x-1", std::nullopt},
      {"$100000000", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"\xEF\xBC\x91", std::nullopt},  // a full-width digit
  };
  for (const TCase& c : cases) EXPECT_EQ(IntegerOfText(c.text), c.value) << '"' << c.text << '"';
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The program's texts are in the user's locale, UTF-8 where it is plain ASCII.
  static void SetUpTestSuite() { setenv("LOCPATH", test::JapaneseLocales().c_str(), 1); }
  void SetUp() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    NewConfig();
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  // A fresh configuration folder for the store. The toolkit keeps what it
  // read of a file and may miss a rewrite of the same size within a clock
  // tick, so each stored text gets a file of its own.
  void NewConfig() {
    config_ = std::make_unique<TTempDir>();
    file_ = test::SettingsFile(*config_);
    SetSettingsLocation(config_->prefix());
  }

  // Puts `text` into the store's file, as an earlier run or the user left it.
  void Store(std::string_view text) {
    NewConfig();
    test::StoreSettings(*config_, text);
  }

  // Reads the store over the defaults; the names of the rows loaded, in order.
  std::vector<std::string> Read(TSavedSettings& values) const {
    std::vector<std::string> loaded;
    ReadSavedSettings(values, [&](const TSettingRow& row) { loaded.push_back(std::string(row.Section) + '/' + row.Name); });
    return loaded;
  }

  std::unique_ptr<TTempDir> config_;
  std::string file_;
};

TEST_F(SettingsStoreTest, NothingStoredGivesTheDefaultsInTableOrder) {
  const test::TEnvironment home("HOME", "/home/user");
  // Only the program's own file counts, not the organisation's.
  WriteFile(*config_ / "Halvorwick.conf", "[Display]\nTop=5\n");
  TSavedSettings values = DefaultSettings();
  const std::vector<std::string> loaded = Read(values);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Display/Top", "Display/Left", "Search/Hide", "Search/System",
                                              "Search/Dir", "Search/Readonly", "Output/Time", "Output/Size",
                                              "Output/Attr", "Output/Dir", "Output/Abs", "Output/All",
                                              "Option/Subfolder", "Input/File", "Output/File"}));
  for (const TSettingRow& row : kSettingRows) {
    EXPECT_EQ(TextOfField(values, row), TextOfField(DefaultSettings(), row)) << row.Name;
  }
  EXPECT_EQ(values.DisplayTop, 107);
  EXPECT_EQ(values.DisplayLeft, 192);
  EXPECT_EQ(values.InputFile, "/home/user/");
  EXPECT_EQ(values.OutputFile, "/home/user/list.csv");
  // Reading creates nothing.
  EXPECT_FALSE(test::Exists(file_));
}

TEST_F(SettingsStoreTest, DefaultPathsAreInTheHomeFolderWithOneSeparator) {
  struct TCase {
    const char* home;
    const char* folder;
  };
  const TCase cases[] = {
      {"/home/user", "/home/user/"},
      {"/home/user/", "/home/user/"},
      {"/home//user/./", "/home/user/"},
      {"/home/d\xff", "/home/d\xff/"},  // bytes that are no character are kept
      {"/", "/"},
      {"", "/"},
      {nullptr, "/"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.home != nullptr ? c.home : "(unset)");
    const test::TEnvironment home("HOME", c.home);
    const TSavedSettings values = DefaultSettings();
    EXPECT_EQ(values.InputFile, c.folder);
    EXPECT_EQ(values.OutputFile, std::string(c.folder) + "list.csv");
  }
}

TEST_F(SettingsStoreTest, WritingStoresEveryValueAsText) {
  TSavedSettings values = DefaultSettings();
  values.DisplayTop = -20;
  values.SearchDir = true;
  values.OutputDir = true;
  values.InputFile = "/data/";
  values.OutputFile = "";
  WriteSavedSettings(values);
  EXPECT_EQ(ReadFile(file_),
            "[Display]\nLeft=192\nTop=-20\n\n"
            "[Input]\nFile=/data/\n\n"
            "[Option]\nSubfolder=0\n\n"
            "[Output]\nAbs=0\nAll=0\nAttr=0\nDir=1\nFile=\nSize=1\nTime=1\n\n"
            "[Search]\nDir=1\nHide=1\nReadonly=1\nSystem=1\n");
}

TEST_F(SettingsStoreTest, StoredTextsConvertOrKeepTheDefault) {
  struct TCase {
    const char* section;
    const char* name;
    const char* stored;  // as the file holds it
    const char* value;   // the field afterwards, as it would be written
  };
  const TCase cases[] = {
      {"Display", "Top", "-20", "-20"},
      {"Display", "Top", "$10", "16"},
      {"Display", "Left", "\" 300\"", "300"},
      {"Display", "Left", "\"300 \"", "192"},
      {"Display", "Left", "2147483648", "192"},
      {"Search", "Hide", "2", "1"},
      {"Search", "Hide", "-1", "1"},
      {"Search", "Hide", "0", "0"},
      {"Search", "Hide", "yes", "1"},
      {"Search", "Hide", "", "1"},
      {"Search", "Dir", "", "0"},
      {"Search", "Dir", "0x1", "1"},
      {"Input", "File", "", ""},  // an empty text, not the default
      {"Input", "File", "@Invalid()", ""},
      {"Input", "File", "a\\0b", "a"},  // the text ends at its first zero
      {"Output", "File", "\"/tmp/a, b.csv\"", "/tmp/a, b.csv"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.name + "=" + c.stored);
    Store(std::string("[") + c.section + "]\n" + c.name + "=" + c.stored + "\n");
    TSavedSettings values = DefaultSettings();
    Read(values);
    EXPECT_EQ(TextOfField(values, Row(c.section, c.name)), c.value);
  }
}

TEST_F(SettingsStoreTest, TextsSurviveARoundTrip) {
  const std::string texts[] = {"",           " spaces at both ends ", "a, b",      "\"quoted\"",  "日本語/フォルダ/",
                           "x;y#z=w",    "back\\slash",           "@at",       "@Variant(x)", "line\nbreak",
                           "tab\there", "[Section]",             "C:\\list.csv"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    TSavedSettings written = DefaultSettings();
    written.InputFile = text;
    written.OutputFile = text + "/out.csv";
    WriteSavedSettings(written);
    TSavedSettings read;
    Read(read);
    EXPECT_EQ(read.InputFile, written.InputFile);
    EXPECT_EQ(read.OutputFile, written.OutputFile);
  }
}

TEST_F(SettingsStoreTest, PathThatHoldsBytesOfNoCharacterIsStoredAsThoseBytes) {
  TSavedSettings written = DefaultSettings();
  written.InputFile = "/data/d\xff, \"x\"/";
  written.OutputFile = "/plain/日本.csv";
  WriteSavedSettings(written);
  const std::string file = ReadFile(file_);
  EXPECT_NE(file.find("[Input]\nFile=\"@ByteArray(/data/d\\xff, \\\"x\\\"/)\"\n"), std::string::npos) << file;
  EXPECT_NE(file.find("File=/plain/日本.csv\n"), std::string::npos) << file;
  TSavedSettings read;
  Read(read);
  EXPECT_EQ(read.InputFile, "/data/d\xff, \"x\"/");
  EXPECT_EQ(read.OutputFile, "/plain/日本.csv");
}

TEST_F(SettingsStoreTest, PathsAreBytesOfTheLocalesCharacterSet) {
  // In Shift-JIS, 表 ends in the byte of a backslash; the file holds it as a character.
  ASSERT_NE(std::setlocale(LC_ALL, "ja_JP.SJIS"), nullptr);
  TSavedSettings written = DefaultSettings();
  written.InputFile = "/\x95\x5c/";
  written.OutputFile = "/\x95\x5c/\x81";  // a lead byte without its trail
  WriteSavedSettings(written);
  const std::string file = ReadFile(file_);
  EXPECT_NE(file.find("[Input]\nFile=/表/\n"), std::string::npos) << file;
  EXPECT_NE(file.find("File=@ByteArray(/\\x95\\\\/\\x81)\n"), std::string::npos) << file;
  TSavedSettings read;
  Read(read);
  EXPECT_EQ(read.InputFile, written.InputFile);
  EXPECT_EQ(read.OutputFile, written.OutputFile);
}

TEST_F(SettingsStoreTest, ValueOfAnotherKindFailsNamingIt) {
  const std::string kinds[] = {
      "1, 2",                              // a list
      "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)",  // a typed number
      "@ByteArray(abc)",
  };
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    Store("[Display]\nTop=-20\n[Search]\nHide=0\n[Output]\nTime=" + kind + "\nSize=0\n");
    TSavedSettings values = DefaultSettings();
    std::vector<std::string> loaded;
    EXPECT_EQ(FailureOf([&] { loaded = Read(values); }), "'Time' のデータ型が不正です");
    // The values before it are in; the rest keep what they were.
    EXPECT_EQ(values.DisplayTop, -20);
    EXPECT_FALSE(values.SearchHide);
    EXPECT_TRUE(values.OutputSize);
  }
  // The loaded rows stop before the failing one.
  Store("[Output]\nTime=1, 2\n");
  std::size_t loaded = 0;
  TSavedSettings values;
  EXPECT_FALSE(FailureOf([&] { ReadSavedSettings(values, [&](const TSettingRow&) { ++loaded; }); }).empty());
  EXPECT_EQ(loaded, 6u);
}

TEST_F(SettingsStoreTest, SomethingOtherThanAFileInItsPlaceHoldsNoSettingsAndIsKept) {
  // Read, a pipe without a writer would hold the start for good.
  const std::function<void(const std::string&)> makers[] = {
      [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
      [](const std::string& path) { MakeDir(path); },
      [](const std::string& path) { ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); },
  };
  for (const auto& make : makers) {
    NewConfig();
    MakeDir(*config_ / "Halvorwick");
    make(file_);
    struct stat before;
    ASSERT_EQ(lstat(file_.c_str(), &before), 0);
    SCOPED_TRACE(before.st_mode);
    TSavedSettings values = DefaultSettings();
    EXPECT_EQ(Read(values).size(), std::size(kSettingRows));
    EXPECT_EQ(values.DisplayTop, 107);
    EXPECT_EQ(FailureOf([] { WriteSavedSettings(DefaultSettings()); }), "キー Display の作成に失敗しました");
    struct stat after;
    ASSERT_EQ(lstat(file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

TEST_F(SettingsStoreTest, StoreThatCannotBeReadFailsAtTheFirstValue) {
  // A file its user may not read.
  Store("[Display]\nTop=5\n");
  chmod(file_.c_str(), 0);
  EXPECT_EQ(test::RunUnprivileged(
                [](const std::string&) {
                  TSavedSettings read;
                  const std::string failure = FailureOf([&] { ReadSavedSettings(read); });
                  return failure == "'Top' の取得に失敗しました" && read.DisplayTop == 107 ? 0 : 1;
                },
                ""),
            0);
}

TEST_F(SettingsStoreTest, StoreThatCannotBeWrittenFailsAndKeepsItsFile) {
  // A file where the folder belongs.
  WriteFile(*config_ / "Halvorwick", "");
  EXPECT_EQ(FailureOf([] { WriteSavedSettings(DefaultSettings()); }), "キー Display の作成に失敗しました");

  // A file its user may write in a folder where it may create nothing: the
  // file is replaced as a whole or not at all, so it is left as it was.
  const std::string before = "[Display]\nTop=5\n";
  Store(before);
  chmod(file_.c_str(), 0666);
  chmod((*config_ / "Halvorwick").c_str(), 0555);
  EXPECT_EQ(test::RunUnprivileged(
                [](const std::string&) {
                  return FailureOf([] { WriteSavedSettings(DefaultSettings()); }) == "キー Display の作成に失敗しました" ? 0 : 1;
                },
                ""),
            0);
  EXPECT_EQ(ReadFile(file_), before);
}

}  // namespace
}  // namespace kestrum
