// The thin control layer under the windows: our own small classes for the
// controls, the windows, the dialogs and the desktop's services. The windows'
// behaviour is written once on top of it; one backend per toolkit implements
// it (src/ui/toolkit/*_qt.cpp, *_win32.cpp), chosen by the build.
//
// Texts cross the layer as bytes of the locale's character set (the ANSI
// code page on Windows); the backend converts them without loss. Positions
// and sizes are pixels. Every handler (On...) runs behind the guard
// (ui/guard.h): a failure in it reaches the error display, never the toolkit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrum::ui {

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TSize&) const = default;
};

// Left and top relative to the parent's client area (a control's bounds) or
// in screen coordinates (the screens' areas).
struct TRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TRect&) const = default;
};

// The toolkit's object behind one of ours (a widget, a window handle); the
// backend defines it.
struct TNative;

class TWindow;

// What controls are placed in: a window's client area or a group box.
class TContainer {
 public:
  virtual ~TContainer() = default;
  // The backend's parent for a new child control.
  virtual TNative& Client() const = 0;
};

// A child control with a name (the toolkit's object name, for tests and
// tools), a place and a visibility. The controls that take the focus do so
// in the order in which they were created in their window.
class TControl {
 public:
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl();

  // For tests: its place in its parent.
  TRect Bounds() const;
  // For tests: whether it is shown.
  bool Visible() const;
  void SetVisible(bool visible);
  // For tests: whether it is enabled.
  bool Enabled() const;
  // For tests: whether the user can give it the focus (Tab, a click).
  bool TakesFocus() const;
  // For tests: whether it has the keyboard focus now.
  bool Focused() const;
  void SetFocus();
  // The backend's object.
  TNative& Native() const { return *native_; }

 protected:
  explicit TControl(std::unique_ptr<TNative> native);
  std::unique_ptr<TNative> native_;
};

// A check box with its caption, in the bounds its caller gives.
class TCheckBox : public TControl {
 public:
  TCheckBox(TContainer& parent, const char* name, const std::string& caption, TRect bounds, bool checked);
  // For tests: the caption shown.
  std::string Caption() const;
  bool Checked() const;
  // A change of state runs OnClick, as a click does; the same state is no change.
  void SetChecked(bool checked);
  // Toggles the box as the user's click does.
  void Click();
  // Runs on every change of state, whoever makes it.
  std::function<void()> OnClick;
};

// A single-line edit box with an optional tooltip.
class TEdit : public TControl {
 public:
  TEdit(TContainer& parent, const char* name, const std::string& text, TRect bounds);
  std::string Text() const;
  // Sets the text; nothing runs.
  void SetText(const std::string& text);
  // For tests: the tooltip.
  std::string Hint() const;
  // The tooltip shown while the pointer rests on the box; empty: none.
  void SetHint(const std::string& hint);
  // Runs on a double-click with the left button.
  std::function<void()> OnDblClick;
};

// A push button; Enter and Space press it only while it has the focus, and
// it is no window's default or cancel button.
class TButton : public TControl {
 public:
  TButton(TContainer& parent, const char* name, const std::string& caption, TRect bounds);
  // For tests: the caption shown.
  std::string Caption() const;
  // Presses the button as the user does.
  void Click();
  // Makes a press end its window's ShowModal with `result` (not 0), after OnClick.
  void SetModalResult(int result) { modal_result_ = result; }
  std::function<void()> OnClick;

 private:
  int modal_result_ = 0;
};

// A label of one line, on its parent's background; it widens to its text
// where the font draws it wider than designed, so it is never cut. It never
// takes the focus.
class TLabel : public TControl {
 public:
  TLabel(TContainer& parent, const char* name, const std::string& caption, TRect bounds);
  // For tests: the caption shown.
  std::string Caption() const;
};

// A group box: a captioned etched frame whose caption sits on its top line;
// its children are placed relative to its top-left corner, the first one
// just below the caption. It never takes the focus.
class TGroupBox : public TControl, public TContainer {
 public:
  TGroupBox(TContainer& parent, const char* name, const std::string& caption, TRect bounds);
  // For tests: the caption shown.
  std::string Caption() const;
  // Its own native: the frame is its children's parent.
  TNative& Client() const override { return *native_; }
};

// A picture of the program's own (by file name, e.g. "halvorwick-logo.jpg"),
// centred in the control, which never takes the focus.
class TPicture : public TControl {
 public:
  TPicture(TContainer& parent, const char* name, const char* image, TRect bounds);
  // For tests: the picture's own size; an empty size when it could not be loaded.
  TSize PictureSize() const;
  // Shows the pointing hand while the pointer is over the picture.
  void SetPointingHand();
  // For tests: whether it shows the pointing hand.
  bool PointingHand() const;
  // Clicks it as the user's left click does.
  void Click();
  // Runs on a click with the left button.
  std::function<void()> OnClick;
};

enum class TWindowKind {
  // A top-level window with a menu bar that can have commands; its close
  // from outside (the task bar) closes it without asking.
  Main,
  // A dialog owned by a window: no task-bar button of its own; closed only
  // by EndModal (Escape and close requests from outside do nothing).
  Dialog,
};

enum class TShowMode { Normal, Minimized, Maximized };

// A top-level window of a fixed size: a frame whose title bar shows the
// caption only (no window menu, icon or buttons), in the program's one font,
// a 12-pixel Japanese proportional Gothic. Whenever it is shown, the focus
// goes to its first control that takes the focus.
class TWindow : public TContainer {
 public:
  // Not shown yet; its frame's outer corner at `position`. `owner` (a Dialog's) is not owned.
  TWindow(TWindowKind kind, const char* name, const std::string& caption, TSize client, TPoint position,
          TWindow* owner = nullptr);
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;
  ~TWindow() override;

  // For tests: the caption shown.
  std::string Caption() const;
  // Shows `caption` in the title bar instead.
  void SetCaption(const std::string& caption);
  // The client area's size, below the menu bar.
  TSize ClientSize() const;
  // Where the frame's outer corner is on the screens, or will be once shown;
  // nothing where the platform neither tells nor takes a window's place
  // (Wayland), which leaves the place to the compositor.
  std::optional<TPoint> Position() const;
  // Moves the frame's outer corner there, without any check against the
  // screens (Show makes one).
  void SetPosition(TPoint position);
  // White instead of the system's colour for button faces.
  void SetWhiteBackground();
  // Shows the window. Where its place is known and its frame there would not
  // lie wholly within ScreenAreas(), the frame first moves the least distance
  // onto the nearest area (PlaceOnScreens, ui/place.h), also where the frame's
  // size becomes known only once the window manager has framed it.
  void Show(TShowMode mode = TShowMode::Normal);
  // For tests: whether it is shown.
  bool Visible() const;
  // Hides the window; the main window's close ends the event loop.
  void Close();
  // Shows a Dialog modally to the application and returns EndModal's result
  // once it is hidden; a Main window is not shown so (0).
  int ShowModal();
  // Ends ShowModal with `result`, hiding the window (which keeps its place).
  void EndModal(int result);
  // For tests: moves the focus to the next control in focus order, as Tab does.
  void FocusNext();

  TNative& Client() const override;
  TNative& Native() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The menu bar of a main window.
class TMenuBar {
 public:
  TMenuBar(TWindow& window, const char* name);
  TMenuBar(const TMenuBar&) = delete;
  TMenuBar& operator=(const TMenuBar&) = delete;
  ~TMenuBar();
  TNative& Native() const { return *native_; }

 private:
  std::unique_ptr<TNative> native_;
};

// A command on the menu bar itself, with no submenu.
class TMenuCommand {
 public:
  TMenuCommand(TMenuBar& bar, const char* name, const std::string& caption);
  TMenuCommand(const TMenuCommand&) = delete;
  TMenuCommand& operator=(const TMenuCommand&) = delete;
  ~TMenuCommand();
  // For tests: the caption shown.
  std::string Caption() const;
  // Chooses the command as the user does.
  void Click();
  std::function<void()> OnClick;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// A timer that fires once per Start, on the window's thread, until stopped.
class TTimer {
 public:
  TTimer(TWindow& owner, const char* name, int interval_ms);
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;
  ~TTimer();
  // For tests: the milliseconds given at construction.
  int Interval() const;
  // Arms it; false when the system has no timer to give.
  bool Start();
  void Stop();
  // For tests: whether it is armed.
  bool Active() const;
  std::function<void()> OnTimer;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// What the window's thread does while work goes on in another thread: an
// event loop of its own, nested in the handler that started the work, in
// which the program's windows go on painting while `window` and its
// controls take no mouse or key input (the input is dropped, not kept for
// later; the controls are not greyed out). Escape in the window runs
// OnEscape, a close request from outside (the title bar, the task bar) runs
// OnCloseRequest and leaves the window open, and OnTick runs every
// `tick_ms` milliseconds; each behind the guard.
class TBusyLoop {
 public:
  TBusyLoop(TWindow& window, int tick_ms);
  TBusyLoop(const TBusyLoop&) = delete;
  TBusyLoop& operator=(const TBusyLoop&) = delete;
  ~TBusyLoop();
  // Runs the loop until Quit has been called; returns at once when it already has.
  void Run();
  // Ends Run; from any thread, before Run or during it.
  void Quit();
  std::function<void()> OnTick;
  std::function<void()> OnEscape;
  std::function<void()> OnCloseRequest;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The desktop's save-file dialog with the toolkit's defaults: no file types,
// no default extension, no question when the file exists, the system's title
// and starting folder.
class TSaveDialog {
 public:
  TSaveDialog(TWindow& owner, const char* name);
  TSaveDialog(const TSaveDialog&) = delete;
  TSaveDialog& operator=(const TSaveDialog&) = delete;
  ~TSaveDialog();
  // Shows the dialog modally, opening at FileName. Confirmed: FileName
  // becomes the chosen file with its full path, and true. Cancelled: false,
  // nothing changes.
  bool Execute();
  // The name confirmed last; empty before the first.
  const std::string& FileName() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// Shows the desktop's folder browser titled `title`, modal to `owner`,
// offering file-system folders only and opening at its own default place.
// The chosen folder's path as its bytes on disk, or empty when cancelled
// (or when no browser can be had).
std::string ChooseFolder(TWindow& owner, const std::string& title);

// Shows `text` in a message box with the error icon and one OK button,
// captioned `caption`, modal to the whole application, over the application's
// active window; returns when dismissed.
void ShowErrorBox(const std::string& text, const std::string& caption);

// Cancels a mouse capture that a window holds.
void ReleaseMouseCapture();

// Shows the busy cursor over the program's windows for as long as it lives.
class TBusyCursor {
 public:
  TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
  ~TBusyCursor();
  // Whether some TBusyCursor lives now.
  static bool Shown();
};

// Asks the desktop to open `target` with its associated program (the
// shell's "Open"): a web address ("https://...", "http://...") or a file
// path relative to the current directory; an empty target is passed on as
// it is. The answer is not looked at.
void ShellOpen(TWindow& owner, const std::string& target);

// The toolkit's application: one per process, before any window. The
// arguments are the program's own: none reaches the toolkit. Windows get
// the program's icon.
class TApplication {
 public:
  TApplication(const char* program, const std::string& title);
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  ~TApplication();
  // Runs the event loop until the main window has closed or EndProgram is
  // called; the status given to EndProgram, else 0.
  int Run();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The application's title, the caption of every error box.
std::string ApplicationTitle();
// Ends the program with `status` after a completed unattended run, storing
// nothing. On Windows the process ends at once, through the C run-time's
// exit (its exit routines run, its streams are flushed, no further event is
// handled). With Qt the event loop ends after the current event and start-up
// returns the status, since exit() with the toolkit alive is unsafe there.
void EndProgram(int status);
// Whether there is somewhere to show a window.
bool DisplayAvailable();
// How the system asks the program's first window to be shown.
TShowMode StartShowMode();
// The screens' areas that windows may take (without task bars and docked
// panels), in the coordinates of window positions; empty where the platform
// does not tell.
std::vector<TRect> ScreenAreas();

}  // namespace kestrum::ui
