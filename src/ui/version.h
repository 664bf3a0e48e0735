// The About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrum {

// The maker's web address, opened by a click on the logo.
inline constexpr char kMakerUrl[] = "https://www.halvorwick.example/";

// Shows the version, the maker's logo and notice line. Created once, hidden;
// shown modally on demand and hidden again (not destroyed) by Button1 only.
class TDlgVersion : public QDialog {
  Q_OBJECT

 public:
  // Builds the box at its first place on the screen; parent is the owning main window.
  explicit TDlgVersion(QWidget* parent = nullptr);

  // The maker's logo, 200 x 118 at the top; a left click on it opens kMakerUrl.
  QLabel* Image1 = nullptr;
  // "閉じる": the only control that takes the focus, and the only way to close the box (result 1).
  QPushButton* Button1 = nullptr;
  // The program's version.
  QLabel* Label1 = nullptr;
  // The maker's notice line.
  QLabel* Label2 = nullptr;

 public slots:
  // Opens the maker's web address in the desktop's browser; a failure is ignored and the box stays open.
  void Image1Click();
  // Does nothing: Escape and the window manager's close request leave the box open.
  void reject() override;

 protected:
  // Turns a left click on Image1 into Image1Click.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Gives Button1 the focus each time the box appears.
  void showEvent(QShowEvent* event) override;
};

}  // namespace kestrum
