#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {
namespace {

// The file URL of the path `bytes` (relative to the current directory):
// bytes that are no UTF-8 stay percent-encoded, so the URL names that very file.
QUrl FileUrl(const std::string& bytes) {
  QByteArray path(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (!path.startsWith('/')) path.prepend(QFile::encodeName(QDir::currentPath()) + '/');
  QUrl url;
  url.setScheme(QStringLiteral("file"));
  url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
  return url;
}

bool IsWebAddress(const std::string& target) {
  return target.starts_with("https://") || target.starts_with("http://");
}

}  // namespace

void ShellOpen(TWindow& /*owner*/, const std::string& target) {
  // What happens with it is the desktop's business: the answer is not looked at.
  if (target.empty()) {
    QDesktopServices::openUrl(QUrl());
  } else if (IsWebAddress(target)) {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(target.data(), static_cast<qsizetype>(target.size()))));
  } else {
    QDesktopServices::openUrl(FileUrl(target));
  }
}

}  // namespace kestrum::ui
