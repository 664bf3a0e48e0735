#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

#include "ui/guard.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {

TMenuBar::TMenuBar(TWindow& window, const char* name) : native_(std::make_unique<TNative>()) {
  auto* main = static_cast<QMainWindow*>(window.Native().Widget.data());
  auto* bar = new QMenuBar(main);
  bar->setObjectName(QLatin1String(name));
  // In the window, also where the desktop has a global menu.
  bar->setNativeMenuBar(false);
  main->setMenuBar(bar);
  native_->Widget = bar;
}

TMenuBar::~TMenuBar() = default;

struct TMenuCommand::TImpl {
  QPointer<QAction> action;  // a child of the menu bar
};

TMenuCommand::TMenuCommand(TMenuBar& bar, const char* name, const std::string& caption)
    : impl_(std::make_unique<TImpl>()) {
  auto* menu = static_cast<QMenuBar*>(bar.Native().Widget.data());
  impl_->action = menu->addAction(qt::Text(caption));
  impl_->action->setObjectName(QLatin1String(name));
  QObject::connect(impl_->action, &QAction::triggered, impl_->action, [this] {
    if (OnClick) Guarded(OnClick);
  });
}

// The command goes with this object, so that it never runs a handler that is gone.
TMenuCommand::~TMenuCommand() { delete impl_->action.data(); }

std::string TMenuCommand::Caption() const { return qt::Bytes(impl_->action->text()); }
void TMenuCommand::Click() { impl_->action->trigger(); }

}  // namespace kestrum::ui
