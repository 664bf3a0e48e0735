// The main window.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

#include "listing/options.h"
#include "settings/settings_store.h"

class QAction;
class QCheckBox;
class QDialog;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTimer;

namespace kestrum {

// The one working window: the directory and the output file, the kinds of
// entry and the columns, the Output command. The controls hold the user's
// choices for as long as the program runs.
class TFormDir : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window with every control in its initial state.
  explicit TFormDir(QWidget* parent = nullptr);

  // The creation step, which start-up runs (and guards) once the window is
  // built: the stored settings, then the program's arguments (after the
  // toolkit's own, empty ones left out). The first fills EditDir; a second
  // fills EditOutput, sets batch mode and arms Timer1. A failure to load
  // ends the step there: no argument is applied and no batch starts.
  void FormCreate(const QStringList& arguments);

  // Gives each stored value, as it is read, to its control or to the window's
  // position; a missing value leaves the control as it is and puts the
  // window at 192, 107. Throws the store's failure, after the values before it.
  void LoadSettings();
  // Stores the window's position, every box (the hidden one too) and both paths.
  void SaveSettings() const;
  // What the controls and the window's position hold right now, the paths as their bytes.
  TSavedSettings Settings() const;

  // Whether this is the unattended run: set by FormCreate, never cleared.
  bool BatchMode() const { return FBatchMode; }

  // The box that About1 shows modally; not owned.
  void SetAboutBox(QDialog* box) { about_box_ = box; }

  // The listing request that the controls describe right now.
  TListingOptions ListingOptions() const;

  QPushButton* BtnOutput = nullptr;
  QLineEdit* EditDir = nullptr;
  QPushButton* BtnRefSearch = nullptr;
  QCheckBox* ChbDirOn = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QCheckBox* ChbHide = nullptr;
  QCheckBox* ChbSys = nullptr;
  QCheckBox* ChbDir = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QCheckBox* ChbRead = nullptr;
  QCheckBox* ChbTime = nullptr;
  QCheckBox* ChbSize = nullptr;
  QCheckBox* ChbAttr = nullptr;
  QCheckBox* ChbAll = nullptr;
  QLineEdit* EditOutput = nullptr;
  QPushButton* BtnRefOutputfile = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QCheckBox* ChbClass = nullptr;
  QCheckBox* ChbAbs = nullptr;
  QPushButton* BtnClose = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QAction* About1 = nullptr;
  QTimer* Timer1 = nullptr;

 public slots:
  // The Output command: writes the listing the controls describe, under the
  // busy cursor. Once it has completed in batch mode, the program ends with
  // status 0 (the event loop ends and nothing is stored).
  void BtnOutputClick();
  // Ticks the five column boxes whenever ChbAll becomes ticked.
  void ChbAllClick();
  // Puts the picked directory, ending in "/", into EditDir.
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The boxes that the stored flags mirror.
  std::array<std::pair<bool TSavedSettings::*, QCheckBox*>, 11> FlagBoxes() const;
  void ApplySetting(const TSavedSettings& values, const TSettingRow& row);

  bool FBatchMode = false;
  QDialog* about_box_ = nullptr;
  QString last_saved_name_;  // the name SaveDialog1 confirmed last in this run
};

}  // namespace kestrum
