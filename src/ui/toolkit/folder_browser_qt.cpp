#include <QFile>
#include <QFileDialog>

#include "platform/directory.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {
namespace {

std::string Bytes(const QByteArray& bytes) { return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

// The bytes of the directory the chooser picked. The chooser names entries
// by the toolkit's decoding of their bytes, which loses bytes that are not
// UTF-8; a component that does not name a directory as the toolkit encodes
// it is the one entry of its parent that the toolkit shows by that name.
std::string PickedBytes(const QString& picked) {
  const QStringList components = picked.split(QLatin1Char('/'));
  std::string bytes;
  platform::TDirectory dir;
  for (qsizetype i = 0; i < components.size(); ++i) {
    if (i > 0) bytes.push_back('/');
    const QString& component = components[i];
    if (component.isEmpty()) continue;
    std::string name = Bytes(QFile::encodeName(component));
    if (!dir.Open(bytes + name + '/')) {
      std::string found;
      int matches = 0;
      platform::TSearchRec rec;
      if (dir.Open(bytes.empty() ? std::string("./") : bytes)) {
        while (dir.Next(rec)) {
          if (QFile::decodeName(QByteArray(rec.Name.data(), static_cast<qsizetype>(rec.Name.size()))) == component) {
            found.assign(rec.Name);
            ++matches;
          }
        }
      }
      if (matches == 1) name = found;
    }
    bytes += name;
  }
  return bytes;
}

bool IsDirectory(const std::string& bytes) {
  platform::TDirectory dir;
  return dir.Open(bytes + '/');
}

// The toolkit's chooser refuses a folder whose name it cannot encode back to
// its bytes ("not found"); this one takes such a folder when the name leads
// to it on disk. The bytes of the choice are found once, when it is made.
class TFolderDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList chosen = selectedFiles();
    picked_ = chosen.isEmpty() ? std::string() : PickedBytes(chosen.front());
    if (chosen.size() == 1 && IsDirectory(picked_)) {
      QDialog::accept();
    } else {
      QFileDialog::accept();
    }
  }

  // The bytes of the choice that accepted the dialog.
  const std::string& Picked() const { return picked_; }

 private:
  std::string picked_;
};

}  // namespace

std::string ChooseFolder(TWindow& owner, const std::string& title) {
  TFolderDialog dialog(owner.Native().Widget, qt::Text(title));
  dialog.setObjectName(QStringLiteral("BrowseForFolder"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  return dialog.exec() == QDialog::Accepted ? dialog.Picked() : std::string();
}

}  // namespace kestrum::ui
