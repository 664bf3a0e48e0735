// The About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrum {

// Shows the version, the maker's logo and notice line. Created once, hidden;
// shown modally on demand and hidden again (not destroyed) by Button1 only.
class TDlgVersion : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgVersion(QWidget* parent = nullptr);

  QLabel* Image1 = nullptr;
  QPushButton* Button1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
};

}  // namespace kestrum
