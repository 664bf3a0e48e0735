#include "ui/version.h"

namespace kestrum {

TDlgVersion::TDlgVersion(QWidget* parent) : QDialog(parent) {}

}  // namespace kestrum
