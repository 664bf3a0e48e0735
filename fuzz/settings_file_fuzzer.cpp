// For a settings file of any bytes, loading gives values or the type error
// naming one of the fifteen values; never a crash, never another failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <QString>
#include <QtGlobal>

#include "settings/settings_backend.h"
#include "settings/settings_store.h"

// The sanitizer's own settings for this target, however it is started (the
// environment's ASAN_OPTIONS still add to them or override them):
// - A request the allocator cannot serve gives a null pointer, as the system's
//   allocator gives the program, instead of ending the run: a count read from
//   the file can ask the toolkit's data stream for tens of gigabytes, which it
//   survives. Any single request above 1 GB fails so, whatever the machine
//   has: one that it could serve would stop the run at libFuzzer's limits
//   (its malloc limit, or its 2 GB memory limit once the sanitizer has marked
//   the block in its shadow memory, an eighth of the block's size).
// - The stacks kept for every allocation and release are taken by the slow
//   unwinder: the toolkit is built without frame pointers, the fast one reads
//   stray stack words as callers there, and every stack not seen before is
//   kept for good, so a long run grew by most of a kilobyte per input.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1024:fast_unwind_on_malloc=0";
}

namespace {

using namespace kestrum;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The settings folder (set as the user's configuration folder), the
// organisation's folder in it and the file, made once: building paths for
// each input would feed their lengths to libFuzzer's comparison tables, and a
// run with a fixed seed would then go another way in another checkout.
struct TPaths {
  std::string Config;
  std::string Folder;
  std::string File;
};

const TPaths& Paths() {
  static const TPaths paths = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string config = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kestrum-settings-fuzz-XXXXXX";
    Check(mkdtemp(config.data()) != nullptr);
    const std::string folder = config + "/Halvorwick";
    Check(mkdir(folder.c_str(), 0700) == 0);
    return TPaths{config, folder, folder + "/Kestrum.conf"};
  }();
  return paths;
}

// The toolkit's warnings about what it cannot read in a file are the usual
// outcome here and would bury libFuzzer's lines; a fatal one is still shown
// before the toolkit aborts.
void Quiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

bool IsTypeError(const std::string& message) {
  for (const TSettingRow& row : kSettingRows) {
    if (message == std::string("'") + row.Name + "' のデータ型が不正です") return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler(Quiet);
  SetSettingsLocation(Paths().Config);
  // The emptied folders go at a normal exit. They are made above, before the
  // handler is registered, so that their names last until it has run.
  std::atexit([] {
    if (rmdir(Paths().Folder.c_str()) == 0) rmdir(Paths().Config.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TPaths& paths = Paths();
  FILE* out = std::fopen(paths.File.c_str(), "wb");
  Check(out != nullptr);
  Check(std::fwrite(data, 1, size, out) == size);
  Check(std::fclose(out) == 0);
  // The toolkit takes a file of the size and modification time it last read
  // as unchanged: every input gets a time of its own.
  static std::time_t stamp = 1000000000;
  ++stamp;
  const timespec times[2] = {{stamp, 0}, {stamp, 0}};
  Check(utimensat(AT_FDCWD, paths.File.c_str(), times, 0) == 0);

  TSavedSettings values = DefaultSettings();
  try {
    ReadSavedSettings(values);
  } catch (const ESettingsError& e) {
    Check(IsTypeError(e.what()));
  }

  // What the toolkit kept of the file goes too: the store's backend, opened
  // once more, finds the file gone and empties its copy, and an empty one is
  // not kept. Otherwise inputs would seem to leak, libFuzzer would run its
  // slow leak check after many of them and, after a thousand, stop checking
  // for leaks at all.
  Check(unlink(paths.File.c_str()) == 0);
  { const TSettingsBackend gone; }
  return 0;
}
