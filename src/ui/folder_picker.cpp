#include "ui/folder_picker.h"

#include <QFileDialog>

#include "platform/codepage.h"

namespace kestrum {

QString BrowseForFolder(QWidget* owner) {
  QFileDialog dialog(owner, QStringLiteral("フォルダを選んで下さい"));
  dialog.setObjectName(QStringLiteral("BrowseForFolder"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? QString() : chosen.front();
}

QString WithTrailingSeparator(const QString& path) {
  const QByteArray bytes = path.toLocal8Bit();
  const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (platform::CurrentCodePage().LastChar(view) == "/") return path;
  return path + QLatin1Char('/');
}

}  // namespace kestrum
