#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>

#include "platform/local_text.h"
#include "ui/guard.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {
namespace {

// The toolkit's application, with the last guard around every event
// dispatch, for a failure that escapes anything else.
class TGuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      ShowFailure(std::current_exception());
    }
    return false;
  }
};

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The toolkit's own texts (dialog buttons and the like) in the user's language.
void LoadTranslations(QApplication& app) {
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  }
}

}  // namespace

struct TApplication::TImpl {
  std::string program;
  int argc = 1;
  char* argv[2] = {nullptr, nullptr};
  std::unique_ptr<TGuardedApplication> app;
};

TApplication::TApplication(const char* program, const std::string& title) : impl_(std::make_unique<TImpl>()) {
  impl_->program = program != nullptr && *program != '\0' ? program : "kestrum";
  impl_->argv[0] = impl_->program.data();
  impl_->app = std::make_unique<TGuardedApplication>(impl_->argc, impl_->argv);
  // The toolkit switches the character set to UTF-8; the user's is the one.
  platform::UseUserLocale();
  QApplication::setApplicationName(qt::Text(title));
  LoadTranslations(*impl_->app);
  QIcon icon;
  for (const char* size : {"16", "32"}) icon.addFile(QStringLiteral(":/kestrum-%1.png").arg(QLatin1String(size)));
  QApplication::setWindowIcon(icon);
}

TApplication::~TApplication() = default;

int TApplication::Run() { return QApplication::exec(); }

std::string ApplicationTitle() { return qt::Bytes(QCoreApplication::applicationName()); }

void EndProgram(int status) { QCoreApplication::exit(status); }

// A display, or a platform chosen by the environment.
bool DisplayAvailable() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM"); }

// The desktop hands no show mode to a program it starts.
TShowMode StartShowMode() { return TShowMode::Normal; }

}  // namespace kestrum::ui
