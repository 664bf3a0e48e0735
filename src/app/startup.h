// Start-up of the program, from its arguments to its exit status.
#pragma once

#include <string>
#include <vector>

#include "ui/toolkit.h"

namespace kestrum {

class TFormDir;

// The program's application: the toolkit's, titled "Kestrum", whose guarded
// failures reach the error box. Window handlers are guarded where they are
// connected; a failure that escapes anything else in an event's dispatch is
// guarded last where the toolkit hands the event over (Qt: the
// application's dispatch; Win32: each window procedure of ours; the timer
// callbacks run nothing that throws outside their guarded handler). Either
// way the loop goes on with the next event.
class TProgramApplication : public ui::TApplication {
 public:
  // `program`: the program's own name (argv[0]); no argument reaches the toolkit.
  explicit TProgramApplication(const char* program);
};

// The run with windows on `app`'s event loop: the creation step of `form`
// (built, not created yet) with the program's arguments, its About box, the
// window shown. The exit status once the loop has ended: the one the program
// was ended with, else the form's (1 for an unattended run that did not complete).
int RunWindows(ui::TApplication& app, TFormDir& form, const std::vector<std::string>& args);

// Runs the program with the process's arguments; returns the exit status.
int RunApplication(int argc, char** argv);

}  // namespace kestrum
