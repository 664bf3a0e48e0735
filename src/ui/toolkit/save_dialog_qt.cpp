/*
 * Asks for a file to save through a QFileDialog parented to the owner's widget. Execute preselects
 * the last chosen name and stores the new choice as an absolute path in locale bytes; overwriting
 * is not confirmed.
 */
#include <QFileDialog>
#include <QFileInfo>

#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {

struct TSaveDialog::TImpl {
  QPointer<QFileDialog> dialog;  // a child of the owner's widget
  std::string file_name;
};

TSaveDialog::TSaveDialog(TWindow& owner, const char* name) : impl_(std::make_unique<TImpl>()) {
  auto* dialog = new QFileDialog(owner.Native().Widget);
  dialog->setObjectName(QLatin1String(name));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  impl_->dialog = dialog;
}

// The QPointer is null if the owner's widget already deleted the dialog, making this delete a
// no-op.
TSaveDialog::~TSaveDialog() { delete impl_->dialog.data(); }

bool TSaveDialog::Execute() {
  QFileDialog* dialog = impl_->dialog;
  dialog->selectFile(qt::Text(impl_->file_name));
  if (dialog->exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog->selectedFiles();
  // On cancel or an empty selection, the previous file name stays.
  if (chosen.isEmpty()) return false;
  impl_->file_name = qt::Bytes(QFileInfo(chosen.front()).absoluteFilePath());
  return true;
}

const std::string& TSaveDialog::FileName() const { return impl_->file_name; }

}  // namespace kestrum::ui
