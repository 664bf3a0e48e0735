// For a settings file of any bytes, loading gives values or the type error
// naming one of the fifteen values; never a crash, never another failure.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QSettings>
#include <QString>

#include "settings/settings_store.h"

namespace {

using namespace kestrum;

void Check(bool ok) {
  if (!ok) std::abort();
}

const std::string& Base() {
  static const std::string base = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kestrum-settings-fuzz-XXXXXX";
    Check(mkdtemp(templ.data()) != nullptr);
    return templ;
  }();
  return base;
}

bool IsTypeError(const std::string& message) {
  for (const TSettingRow& row : kSettingRows) {
    if (message == std::string("'") + row.Name + "' のデータ型が不正です") return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A folder of its own for every input: the toolkit keeps what it read of a
  // file, and a rewrite of the same size within a clock tick could be missed.
  static unsigned long count = 0;
  const std::string config = Base() + "/" + std::to_string(count++);
  const std::string folder = config + "/Halvorwick";
  const std::string file = folder + "/Kestrum.conf";
  Check(mkdir(config.c_str(), 0700) == 0 && mkdir(folder.c_str(), 0700) == 0);
  FILE* out = std::fopen(file.c_str(), "wb");
  Check(out != nullptr);
  Check(std::fwrite(data, 1, size, out) == size);
  Check(std::fclose(out) == 0);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config));

  TSavedSettings values = DefaultSettings();
  try {
    ReadSavedSettings(values);
  } catch (const ESettingsError& e) {
    Check(IsTypeError(e.what()));
  }

  Check(unlink(file.c_str()) == 0 && rmdir(folder.c_str()) == 0 && rmdir(config.c_str()) == 0);
  return 0;
}
