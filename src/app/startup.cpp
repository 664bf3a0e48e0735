#include "app/startup.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include "app/application.h"
#include "app/error_display.h"
#include "listing/run_listing.h"
#include "platform/local_text.h"
#include "settings/batch.h"
#include "settings/command_line.h"
#include "ui/dir.h"
#include "ui/guard.h"
#include "ui/path_text.h"
#include "ui/version.h"

namespace kestrum {
namespace {

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Whether the toolkit has somewhere to show a window: a display, or a
// platform chosen by the environment.
bool DisplayAvailable() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM"); }

// The unattended run without a window, with the stored choices: failures
// (of the store or of the run) go to standard error.
int RunWithoutWindow(const std::vector<std::string>& args) {
  try {
    RunListing(BatchListingOptions(args[0], args[1]));
  } catch (const std::exception& e) {
    ShowErrorOnConsole(e.what(), std::cerr);
    return 1;
  }
  return 0;
}

// The toolkit's own texts (dialog buttons and the like) in the user's language.
void LoadTranslations(QApplication& app) {
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  }
}

void RunWindows(TApplication& app, const std::vector<std::string>& args) {
  LoadTranslations(app);
  QIcon icon;
  for (const char* size : {"16", "32"}) icon.addFile(QStringLiteral(":/kestrum-%1.png").arg(QLatin1String(size)));
  QApplication::setWindowIcon(icon);
  TFormDir form;
  QStringList arguments;
  for (const std::string& arg : args) arguments << PathText(arg);
  // A failed creation step is shown; the window opens all the same.
  Guarded([&] { form.FormCreate(arguments); });
  // Hidden until asked for; owned by the main window so that it has no
  // task-bar button of its own.
  auto* about = new TDlgVersion(&form);
  form.SetAboutBox(about);
  form.show();
  TApplication::exec();
}

}  // namespace

int RunApplication(int argc, char** argv) {
  // Names and messages are bytes of the locale's character set.
  platform::UseUserLocale();
  // The arguments are the program's own, used verbatim: none reaches the toolkit.
  const std::vector<std::string> args = CommandLineArguments(argc, argv);
  if (!DisplayAvailable()) {
    if (args.size() >= 2) return RunWithoutWindow(args);
    std::cerr << "kestrum: no display for the window; without one, give a directory and an output file\n";
    return 1;
  }
  static char name[] = "kestrum";
  int toolkit_argc = 1;
  char* toolkit_argv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : name, nullptr};
  TApplication app(toolkit_argc, toolkit_argv);
  // The toolkit switches the character set to UTF-8; the user's is the one.
  platform::UseUserLocale();
  // A failure anywhere else in start-up is shown, and the program ends.
  Guarded([&] { RunWindows(app, args); });
  return 0;
}

}  // namespace kestrum
