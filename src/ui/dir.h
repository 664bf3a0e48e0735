// The main window.
#pragma once

#include <string>
#include <vector>

#include "listing/options.h"
#include "settings/settings_store.h"
#include "ui/toolkit.h"

namespace kestrum {

class TDlgVersion;

// The one working window: the directory and the output file, the kinds of
// entry and the columns, the Output command. The controls hold the user's
// choices for as long as the program runs. The members are created in this
// order, which is the focus order of those that take the focus.
class TFormDir {
 public:
  // Builds the window, not shown yet, with every control in its initial state.
  TFormDir();
  TFormDir(const TFormDir&) = delete;
  TFormDir& operator=(const TFormDir&) = delete;

  // The creation step, which start-up runs (and guards) once the window is
  // built: the stored settings, then the program's arguments (empty ones
  // left out). The first fills EditDir; a second fills EditOutput, sets
  // batch mode and arms Timer1. A failure to load ends the step there: no
  // argument is applied and no batch starts. Two arguments make ExitStatus
  // 1 from the start, also when loading fails.
  void FormCreate(const std::vector<std::string>& arguments);

  // Gives each stored value, as it is read, to its control or to the window's
  // position; a missing value leaves the control as it is and puts the
  // window at 192, 107. Throws the store's failure, after the values before it.
  void LoadSettings();
  // Stores every box (the hidden one too), both paths and the window's
  // position; where the platform does not tell the position (Wayland), the
  // stored one is left as it was.
  void SaveSettings() const;
  // What the controls and the window's position hold right now, the paths as
  // their bytes; the default position where the platform does not tell it.
  TSavedSettings Settings() const;

  // For tests: whether this is the unattended run: set by FormCreate, never cleared.
  bool BatchMode() const { return FBatchMode; }
  // The program's exit status once the window has closed, however it was
  // closed: 1 while an unattended run that the arguments asked for has not
  // completed (it failed, was stopped, or never began), else 0.
  int ExitStatus() const { return batch_incomplete_ ? 1 : 0; }

  // The box that About1 shows modally; not owned.
  void SetAboutBox(TDlgVersion* box) { about_box_ = box; }

  // The listing request that the controls describe right now.
  TListingOptions ListingOptions() const;

  ui::TWindow Window;
  ui::TButton BtnOutput;
  ui::TEdit EditDir;
  ui::TButton BtnRefSearch;
  ui::TCheckBox ChbDirOn;
  ui::TGroupBox GroupBox1;
  ui::TCheckBox ChbHide;
  ui::TCheckBox ChbSys;
  ui::TCheckBox ChbDir;
  ui::TCheckBox ChbRead;
  ui::TGroupBox GroupBox2;
  ui::TCheckBox ChbTime;
  ui::TCheckBox ChbSize;
  ui::TCheckBox ChbAttr;
  ui::TCheckBox ChbAll;
  // Never shown and changes no column; kept because the stored settings
  // carry it (OutputDir) and ChbAll ticks it.
  ui::TCheckBox ChbClass;
  ui::TCheckBox ChbAbs;
  ui::TEdit EditOutput;
  ui::TButton BtnRefOutputfile;
  ui::TButton BtnClose;
  ui::TLabel Label1;
  ui::TLabel Label2;
  ui::TSaveDialog SaveDialog1;
  ui::TMenuBar MainMenu1;
  ui::TMenuCommand About1;
  ui::TTimer Timer1;

  // The Output command: writes the listing the controls describe. The run
  // goes on in a thread of its own while the window goes on painting under
  // the busy cursor, its controls taking no mouse or key input; from half a
  // second on, the caption shows the entries listed so far ("Kestrum -
  // 12,345"), four times a second, and "Kestrum" again once the run has
  // ended. Escape stops the run: the output file is left empty and nothing
  // is shown. A close request from outside stops it too, then closes the
  // window (storing nothing). A failure is shown once the run has ended. In
  // batch mode the program then ends (the event loop ends and nothing is
  // stored): with status 0 once the run has completed, 1 once it was stopped;
  // after a failure the window stays open, and ExitStatus stays 1.
  void BtnOutputClick();
  // Ticks the five column boxes whenever ChbAll becomes ticked.
  void ChbAllClick();
  // Puts the picked directory, ending in the path separator, into EditDir.
  void BtnRefSearchClick();
  // Puts the output file chosen in SaveDialog1, with its full path, into EditOutput.
  void BtnRefOutputfileClick();
  // Asks the desktop to open the output file with its associated program.
  void EditOutputDblClick();
  // Shows the About box modally.
  void About1Click();
  // Stores the settings, then closes the window; a failed store leaves it open.
  void BtnCloseClick();
  // Disarms Timer1, then runs the Output command once.
  void Timer1Timer();

 private:
  void ApplySetting(const TSavedSettings& values, const TSettingRow& row);

  bool FBatchMode = false;
  // Whether the arguments asked for an unattended run that has not completed yet.
  bool batch_incomplete_ = false;
  // Whether BtnOutputClick's run goes on.
  bool running_ = false;
  TDlgVersion* about_box_ = nullptr;
};

}  // namespace kestrum
