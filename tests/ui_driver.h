// Driving the windows in tests through the control layer: answering the
// modal windows that a command opens. The same tests run on every toolkit;
// each has its own implementation (ui_driver_<toolkit>.cpp).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "settings/settings_backend.h"
#include "test_support.h"
#include "ui/toolkit.h"
#include "ui_print.h"

namespace kestrum::test {

// What a test sees of the open modal window, and what it can do to it. Texts
// are bytes of the locale's character set.
class TModal {
 public:
  virtual ~TModal() = default;
  // The window's name: "ErrorBox", "SaveDialog1", "BrowseForFolder", "DlgVersion".
  virtual std::string Name() const = 0;
  virtual std::string Caption() const = 0;
  // A message box's text, whether it shows the error icon, how many buttons it has.
  virtual std::string Text() const = 0;
  virtual bool ErrorIcon() const = 0;
  virtual int ButtonCount() const = 0;
  // A file dialog's chosen file as it opened.
  virtual std::string FileName() const = 0;
  // A file or folder dialog: chooses `path`, then confirms.
  virtual void Choose(const std::string& path) = 0;
  // Presses OK.
  virtual void Confirm() = 0;
  // Cancels a dialog.
  virtual void Cancel() = 0;
};

// Calls `step` from the event loop every 10 ms until it returns true, 500
// times at most; then a failure that says `missing`. Each toolkit's driver
// has its own.
void Poll(std::function<bool()> step, const char* missing);

// Once a modal window is open (polled from the event loop, for up to five
// seconds), calls `answer` with it; `answer` must close it. Arm before the
// call that opens the window.
void WhenModal(std::function<void(TModal&)> answer);

// Once `condition` holds (polled from the event loop every 10 ms, from the
// loop a run nests in it too, for up to five seconds), calls `action`; a
// failure when it never holds. Arm before the call that runs the loop.
void When(std::function<bool()> condition, std::function<void()> action);

// For as long as it lives, answers every modal window that opens (polled
// from the event loop) with `answer`, which must close it, and counts them.
class TModalWatch {
 public:
  explicit TModalWatch(std::function<void(TModal&)> answer);
  TModalWatch(const TModalWatch&) = delete;
  TModalWatch& operator=(const TModalWatch&) = delete;
  ~TModalWatch();
  int Count() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The user's input, delivered the way the toolkit delivers the user's (so
// that what drops input drops this too); handled, or dropped, by the time
// the call returns.
// A click with the left mouse button near the left edge of `control`
// (where a check box has its box), halfway down.
void UserClick(const ui::TControl& control);
// Escape, pressed and released on the focused control of `window`.
void UserEscape(const ui::TWindow& window);
// The request to close `window` that its title bar's close button (or the
// task bar) makes.
void UserClose(const ui::TWindow& window);

// The test program's application object, which its main makes and hands here.
void UseApplication(ui::TApplication& app);

// Runs the test program's application object (made by its main) until the
// program ends, through `run` where given (a part of start-up that runs the
// event loop), then ends the process with the status it ended with (`run`'s
// where given); for tests of how the program ends, in a child process of their own.
[[noreturn]] void RunUntilTheProgramEnds(const std::function<int(ui::TApplication&)>& run = {});

// Points the program's settings store at a place of the test's own for the
// rest of the test program: the folder `config` on POSIX systems, a fresh
// registry key (which the test program removes at its end) on Windows.
void UseSettingsFolder(const TTempDir& config);

// The program's settings store in a place of the test's own (UseSettingsFolder)
// while the object lives; the place it replaced is the store's again afterwards.
class TIsolatedSettings {
 public:
  TIsolatedSettings() : replaced_(SettingsLocation()) { UseSettingsFolder(config_); }
  TIsolatedSettings(const TIsolatedSettings&) = delete;
  TIsolatedSettings& operator=(const TIsolatedSettings&) = delete;
  ~TIsolatedSettings() { SetSettingsLocation(replaced_); }
  const TTempDir& config() const { return config_; }

 private:
  const std::string replaced_;
  TTempDir config_;
};

// Runs the event loop until `done` holds or `timeout_ms` have passed; whether it holds.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 5000);

}  // namespace kestrum::test
