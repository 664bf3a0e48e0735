// The window tests' driver on Qt.
#include "ui_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "qt_support.h"
#include "settings/settings_backend.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::test {
namespace {

using ui::qt::Bytes;

// Wraps, without owning, the widget found for one answer; box() and files() are null for other
// kinds, so the message-box queries give empty text, false or 0 on dialogs.
class TQtModal : public TModal {
 public:
  explicit TQtModal(QWidget* modal) : modal_(modal) {}

  std::string Name() const override { return modal_->objectName().toStdString(); }
  std::string Caption() const override { return Bytes(modal_->windowTitle()); }
  std::string Text() const override { return box() != nullptr ? Bytes(box()->text()) : std::string(); }
  bool ErrorIcon() const override { return box() != nullptr && box()->icon() == QMessageBox::Critical; }
  int ButtonCount() const override { return box() != nullptr ? static_cast<int>(box()->buttons().size()) : 0; }
  std::string FileName() const override {
    // value(0) yields an empty string when nothing is selected.
    return files() != nullptr ? Bytes(files()->selectedFiles().value(0)) : std::string();
  }
  void Choose(const std::string& path) override {
    ASSERT_NE(files(), nullptr) << Name();
    files()->selectFile(ui::qt::Text(path));
    // accept() checks the choice; a dialog still visible afterwards has refused it.
    static_cast<QDialog*>(files())->accept();
    // A dialog that refused the choice is closed, so that the test goes on to fail.
    if (files()->isVisible()) {
      ADD_FAILURE() << Name() << " did not take " << path;
      files()->reject();
    }
  }
  void Confirm() override {
    if (box() != nullptr) {
      box()->button(QMessageBox::Ok)->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal_)) {
      dialog->accept();
    }
  }
  void Cancel() override {
    if (auto* dialog = qobject_cast<QDialog*>(modal_)) dialog->reject();
  }

 private:
  QMessageBox* box() const { return qobject_cast<QMessageBox*>(modal_); }
  QFileDialog* files() const { return qobject_cast<QFileDialog*>(modal_); }
  QWidget* modal_;
};

}  // namespace

void Poll(std::function<bool()> step, const char* missing) {
  // The function holds a shared pointer to itself so that each queued timer keeps it alive;
  // clearing *poll when it ends breaks that cycle.
  auto poll = std::make_shared<std::function<void(int)>>();
  *poll = [step = std::move(step), missing, poll](int tries_left) {
    if (step()) {
      *poll = nullptr;
    } else if (tries_left > 0) {
      // Each false step schedules the next 10 ms later with one try fewer; a false step with none
      // left reports `missing`.
      QTimer::singleShot(10, [poll, tries_left] { (*poll)(tries_left - 1); });
    } else {
      ADD_FAILURE() << missing;
      *poll = nullptr;
    }
  };
  // The first try runs from the event loop, not now, so the caller first reaches the call that
  // opens the window.
  QTimer::singleShot(0, [poll] { (*poll)(500); });
}

namespace {

// Set by UseApplication, which must run before RunUntilTheProgramEnds dereferences it.
ui::TApplication* application = nullptr;

// Set once the process ends without its application object going first:
// what the toolkit still holds then (its font cache) is no leak.
bool ending_without_teardown = false;

}  // namespace

void WhenModal(std::function<void(QWidget*)> answer) {
  Poll(
      [answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr) answer(modal);
        return modal != nullptr;
      },
      "no modal window opened");
}

void WhenModal(std::function<void(TModal&)> answer) {
  WhenModal([answer = std::move(answer)](QWidget* modal) {
    TQtModal wrapped(modal);
    answer(wrapped);
  });
}

struct TModalWatch::TImpl {
  QTimer timer;
  int count = 0;
};

TModalWatch::TModalWatch(std::function<void(TModal&)> answer) : impl_(std::make_unique<TImpl>()) {
  // Every 10 ms tick answers and counts whatever modal widget is active, so one still open at the
  // next tick is answered again. The timer dies with impl_, which makes capturing `this` last
  // exactly as long as the watch.
  QObject::connect(&impl_->timer, &QTimer::timeout, &impl_->timer, [this, answer = std::move(answer)] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ++impl_->count;
      TQtModal wrapped(modal);
      answer(wrapped);
    }
  });
  impl_->timer.start(10);
}

TModalWatch::~TModalWatch() = default;

int TModalWatch::Count() const { return impl_->count; }

void UserClick(const ui::TControl& control) {
  QWidget* widget = ui::qt::WidgetOf(control);
  // Eight pixels in, or half the width when narrower; a 10-pixel-wide control is clicked at x 5.
  const QPoint at(std::min(8, widget->width() / 2), widget->height() / 2);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void UserEscape(const ui::TWindow& window) {
  QWidget* frame = ui::qt::WidgetOf(window);
  // The key goes to the focused child, or to the frame when nothing has focus.
  QTest::keyClick(frame->focusWidget() != nullptr ? frame->focusWidget() : frame, Qt::Key_Escape);
}

// What the window system hands the toolkit when the title bar's close button is pressed.
void UserClose(const ui::TWindow& window) { ui::qt::WidgetOf(window)->windowHandle()->close(); }

void UseApplication(ui::TApplication& app) { application = &app; }

void RunUntilTheProgramEnds(const std::function<int(ui::TApplication&)>& run) {
  const int status = run ? run(*application) : application->Run();
  // Set before std::exit, which unwinds no stack, so the application object is never destroyed and
  // the LeakSanitizer hook sees the flag.
  ending_without_teardown = true;
  std::exit(status);
}

void UseSettingsFolder(const TTempDir& config) { SetSettingsLocation(config.prefix()); }

// QTest::qWaitFor processes events until `done` holds or the time runs out.
bool WaitFor(const std::function<bool()>& done, int timeout_ms) { return QTest::qWaitFor(done, timeout_ms); }

}  // namespace kestrum::test

// LeakSanitizer's hook, asked as the process ends: no leak check after
// RunUntilTheProgramEnds.
extern "C" int __lsan_is_turned_off() { return kestrum::test::ending_without_teardown ? 1 : 0; }
