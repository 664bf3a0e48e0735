#include "app/startup.h"

#include <exception>
#include <iostream>

#include "app/console_progress.h"
#include "app/error_display.h"
#include "listing/run_listing.h"
#include "platform/local_text.h"
#include "settings/batch.h"
#include "settings/command_line.h"
#include "ui/dir.h"
#include "ui/guard.h"
#include "ui/toolkit.h"
#include "ui/version.h"

namespace kestrum {
namespace {

// The unattended run without a window, with the stored choices: its
// progress line where standard error is a terminal; failures (of the store
// or of the run) go to standard error, once the line is gone.
int RunWithoutWindow(const std::vector<std::string>& args) {
  try {
    const TListingOptions options = BatchListingOptions(args[0], args[1]);
    TListingProgress progress;
    const TConsoleProgress shown(progress);
    RunListing(options, TListingTuning{}, &progress);
  } catch (...) {
    ShowErrorOnConsole(FailureMessage(std::current_exception()), std::cerr);
    return 1;
  }
  return 0;
}

}  // namespace

int RunWindows(ui::TApplication& app, TFormDir& form, const std::vector<std::string>& args) {
  // A failed creation step is shown; the window opens all the same.
  Guarded([&] { form.FormCreate(args); });
  // Hidden until asked for; owned by the main window so that it has no
  // task-bar button of its own.
  TDlgVersion about(&form.Window);
  form.SetAboutBox(&about);
  form.Window.Show(ui::StartShowMode());
  const int ended = app.Run();
  return ended != 0 ? ended : form.ExitStatus();
}

// The title comes first, so that every error box has its caption.
TProgramApplication::TProgramApplication(const char* program) : ui::TApplication(program, "Kestrum") {
  SetShowError(ShowError);
}

int RunApplication(int argc, char** argv) {
  // Names and messages are bytes of the locale's character set.
  platform::UseUserLocale();
  // The arguments are the program's own, used verbatim: none reaches the toolkit.
  const std::vector<std::string> args = ProgramArguments(argc, argv);
  if (!ui::DisplayAvailable()) {
    if (AsksForUnattendedRun(args)) return RunWithoutWindow(args);
    std::cerr << "kestrum: no display for the window; without one, give a directory and an output file\n";
    return 1;
  }
  TProgramApplication app(argc > 0 ? argv[0] : nullptr);
  // A failure anywhere else in start-up is shown, and the program ends; an
  // unattended run has not completed then.
  int status = AsksForUnattendedRun(args) ? 1 : 0;
  Guarded([&] {
    TFormDir form;
    status = RunWindows(app, form, args);
  });
  return status;
}

}  // namespace kestrum
