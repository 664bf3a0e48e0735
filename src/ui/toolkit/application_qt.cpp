#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cerrno>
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

// Ends the probe's process as the toolkit gives up on every platform, before
// it aborts (which would dump a core).
void EndProbeOnFatal(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type == QtFatalMsg) _exit(1);
}

// Whether the toolkit starts its platform: tried in a child process, since a
// platform that cannot start (a display that is named but not there, a
// compositor that is gone, a plugin that does not exist) aborts the process.
// The child says nothing and leaves before any clean-up of its own.
bool PlatformStarts() {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, STDERR_FILENO);
    qInstallMessageHandler(EndProbeOnFatal);
    int argc = 1;
    char program[] = "kestrum";
    char* argv[] = {program, nullptr};
    const QGuiApplication probe(argc, argv);
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

// A display, or a platform chosen by the environment, that the toolkit can start.
bool DisplayAvailable() {
  return (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) && PlatformStarts();
}

// The desktop hands no show mode to a program it starts.
TShowMode StartShowMode() { return TShowMode::Normal; }

}  // namespace kestrum::ui
