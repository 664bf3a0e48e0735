// The settings in the toolkit's settings file: Halvorwick/Kestrum.conf in the
// user's configuration folder, one group per section.
#include <cstdlib>
#include <optional>
#include <string>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

#include "settings/settings_backend.h"
#include "platform/text_qt.h"

namespace kestrum {
namespace {

// The configuration folder set for tests, or empty for the user's own; as
// the toolkit names it and as its bytes.
QString& Location() {
  static QString location;
  return location;
}
std::string& LocationBytes() {
  static std::string location;
  return location;
}

// Halvorwick/Kestrum.conf in the configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), where the toolkit's per-user settings are kept.
QString FileName() {
  const QString folder = Location().isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             : Location();
  return folder + QStringLiteral("/Halvorwick/Kestrum.conf");
}

// The program's file alone, named rather than looked up: the toolkit's
// fallbacks (the organisation's file, the system-wide folder) would let
// files we never wrote supply values.
class TStore : public QSettings {
 public:
  explicit TStore(const QString& file) : QSettings(file, NativeFormat) {
    // A save replaces the file through a temporary one or fails; it never
    // writes in place, so no half-written file is ever left.
    setAtomicSyncRequired(true);
  }
};

QString Key(const char* section, const char* name) {
  return QLatin1String(section) + QLatin1Char('/') + QLatin1String(name);
}

}  // namespace

struct TSettingsBackend::TImpl {
  // None where the file's name holds something other than a regular file (a
  // pipe, a device, a folder): the toolkit would read it from its
  // constructor on, and a pipe without a writer would hold the start for good.
  std::optional<TStore> Store;
};

// The file is made by the first save, not by loading.
TSettingsBackend::TSettingsBackend() : impl_(std::make_unique<TImpl>()) {
  const QString file = FileName();
  const QFileInfo info(file);
  if (!info.exists() || info.isFile()) impl_->Store.emplace(file);
}

TSettingsBackend::~TSettingsBackend() = default;

// A path may also be stored as the toolkit's byte array: its exact bytes, for
// a path that holds bytes that are no character of the locale's set. A file
// that exists but cannot be read fails every value; something else in its
// place holds no value.
TStoredValue TSettingsBackend::Read(const char* section, const char* name, bool path) {
  if (!impl_->Store) return {TReadKind::Missing, {}};
  QSettings& store = *impl_->Store;
  if (store.status() == QSettings::AccessError) return {TReadKind::Failed, {}};
  const QString key = Key(section, name);
  if (!store.contains(key)) return {TReadKind::Missing, {}};
  const QVariant value = store.value(key);
  // A value without data ("@Invalid()") is the empty text, as an empty value is.
  if (!value.isValid()) return {TReadKind::Text, {}};
  if (path && value.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = value.toByteArray();
    return {TReadKind::Text, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))};
  }
  // Lists (an unquoted comma), byte arrays and typed values are not text.
  if (value.typeId() != QMetaType::QString) return {TReadKind::OtherKind, {}};
  return {TReadKind::Text, platform::qt::Bytes(value.toString())};
}

// Text as the toolkit's text; text that holds bytes that are no character of
// the locale's set (lone surrogates, which the file would lose) as a byte
// array of its exact bytes.
TWriteResult TSettingsBackend::Write(const char* section, const char* name, std::string_view text) {
  if (!impl_->Store) return TWriteResult::Written;  // Finish fails: nothing replaces what is in the file's place
  const QString decoded = platform::qt::Text(text);
  impl_->Store->setValue(Key(section, name),
                         decoded.isValidUtf16()
                             ? QVariant(decoded)
                             : QVariant(QByteArray(text.data(), static_cast<qsizetype>(text.size()))));
  return TWriteResult::Written;
}

bool TSettingsBackend::Finish() {
  if (!impl_->Store) return false;
  impl_->Store->sync();
  return impl_->Store->status() != QSettings::AccessError;
}

// The toolkit's home folder: $HOME cleaned of "." and ".." steps and doubled
// or trailing "/", or "/" without it; its bytes are kept.
std::string DefaultFolder() {
  const char* home = std::getenv("HOME");
  QString path = QDir::cleanPath(platform::qt::Text(home != nullptr ? home : ""));
  if (path.isEmpty()) path = QStringLiteral("/");
  std::string folder = platform::qt::Bytes(path);
  if (!folder.ends_with('/')) folder += '/';
  return folder;
}

// The toolkit's own settings (its dialogs') move there too. The folder's
// name is decoded as the toolkit decodes file names, since it encodes the
// file's name back so when it opens it; not as the locale's text.
void SetSettingsLocation(const std::string& location) {
  LocationBytes() = location;
  Location() = QFile::decodeName(QByteArray(location.data(), static_cast<qsizetype>(location.size())));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     location.empty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                      : Location());
}

std::string SettingsLocation() { return LocationBytes(); }

}  // namespace kestrum
