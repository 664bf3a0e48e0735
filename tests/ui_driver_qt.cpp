// The window tests' driver on Qt.
#include "ui_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

#include "qt_support.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::test {
namespace {

using ui::qt::Bytes;

class TQtModal : public TModal {
 public:
  explicit TQtModal(QWidget* modal) : modal_(modal) {}

  std::string Name() const override { return modal_->objectName().toStdString(); }
  std::string Caption() const override { return Bytes(modal_->windowTitle()); }
  std::string Text() const override { return box() != nullptr ? Bytes(box()->text()) : std::string(); }
  bool ErrorIcon() const override { return box() != nullptr && box()->icon() == QMessageBox::Critical; }
  int ButtonCount() const override { return box() != nullptr ? static_cast<int>(box()->buttons().size()) : 0; }
  std::string FileName() const override {
    return files() != nullptr ? Bytes(files()->selectedFiles().value(0)) : std::string();
  }
  void Choose(const std::string& path) override {
    ASSERT_NE(files(), nullptr) << Name();
    files()->selectFile(ui::qt::Text(path));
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

void WhenModal(std::function<void(QWidget*)> answer) {
  auto poll = std::make_shared<std::function<void(int)>>();
  *poll = [answer = std::move(answer), poll](int tries_left) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      answer(modal);
      *poll = nullptr;
    } else if (tries_left > 0) {
      QTimer::singleShot(10, [poll, tries_left] { (*poll)(tries_left - 1); });
    } else {
      ADD_FAILURE() << "no modal window opened";
      *poll = nullptr;
    }
  };
  QTimer::singleShot(0, [poll] { (*poll)(500); });
}

void WhenModal(std::function<void(TModal&)> answer) {
  WhenModal([answer = std::move(answer)](QWidget* modal) {
    TQtModal wrapped(modal);
    answer(wrapped);
  });
}

void UseSettingsFolder(const TTempDir& config) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.prefix()));
}

bool WaitFor(const std::function<bool()>& done, int timeout_ms) { return QTest::qWaitFor(done, timeout_ms); }

}  // namespace kestrum::test
