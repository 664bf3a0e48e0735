/*
 * Implements the test settings medium with Qt's own settings file. Each store opens the program's
 * file with a fresh QSettings in native format, writes one value and syncs, as another program
 * would, and fails the test if the write did not succeed. TImpl holds an isolated configuration
 * folder and the file's path inside it. Values reads the file back the same way. Block puts a
 * plain file where the file's folder belongs, so the store can be neither made nor opened.
 */
#include "settings_medium.h"

#include <algorithm>

#include <QDate>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include "platform/text_qt.h"
#include "test_support.h"
#include "ui_driver.h"

namespace kestrum::test {

using platform::qt::Bytes;
using platform::qt::Text;

struct TSettingsMedium::TImpl {
  TIsolatedSettings settings;
  std::string file = SettingsFile(settings.config());

  // The toolkit's own reader and writer of the program's file, as another program uses it.
  void Set(const char* section, const char* name, const QVariant& value) const {
    QSettings store(Text(file), QSettings::NativeFormat);
    store.setValue(QLatin1String(section) + QLatin1Char('/') + QLatin1String(name), value);
    store.sync();
    ASSERT_EQ(store.status(), QSettings::NoError) << file;
  }
};

TSettingsMedium::TSettingsMedium() : impl_(std::make_unique<TImpl>()) {}
TSettingsMedium::~TSettingsMedium() = default;

// Two kinds: a string list and a date.
int TSettingsMedium::OtherKinds() { return 2; }

void TSettingsMedium::StoreText(const char* section, const char* name, const std::string& text) {
  impl_->Set(section, name, Text(text));
}

// A list ("1, 2": an unquoted comma) and a typed value ("@Variant(...)").
void TSettingsMedium::StoreOtherKind(const char* section, const char* name, int kind) {
  impl_->Set(section, name, kind == 0 ? QVariant(QStringList{QStringLiteral("1"), QStringLiteral("2")})
                                      : QVariant(QDate(2000, 1, 1)));
}

std::vector<std::string> TSettingsMedium::Values() const {
  std::vector<std::string> values;
  // An empty list when the file does not exist.
  if (!Exists(impl_->file)) return values;
  const QSettings store(Text(impl_->file), QSettings::NativeFormat);
  for (const QString& key : store.allKeys()) {
    const QVariant value = store.value(key);
    // Keys come back as Section/Name. Any value whose variant is not a QString is reported as no
    // text.
    values.push_back(Bytes(key) +
                     (value.typeId() == QMetaType::QString ? "=" + Bytes(value.toString()) : ": no text"));
  }
  std::sort(values.begin(), values.end());
  return values;
}

void TSettingsMedium::Block(bool blocked) {
  // The folder that holds the file.
  const std::string folder = impl_->file.substr(0, impl_->file.rfind('/'));
  if (blocked) {
    WriteFile(folder, "");
  } else {
    // This removes the blocking file, so the folder can be made again.
    RemoveTree(folder);
  }
}

}  // namespace kestrum::test
