#include <map>

#include "ui/guard.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {
namespace win32 {
namespace {

std::map<UINT, std::function<void()>*>& MenuCommands() {
  static std::map<UINT, std::function<void()>*> commands;
  return commands;
}

}  // namespace

UINT AddMenuCommand(std::function<void()>* handler) {
  static UINT next = 1000;
  MenuCommands()[next] = handler;
  return next++;
}

void RemoveMenuCommand(UINT id) { MenuCommands().erase(id); }

bool DispatchMenuCommand(UINT id) {
  const auto found = MenuCommands().find(id);
  if (found == MenuCommands().end()) return false;
  if (*found->second) Guarded(*found->second);
  return true;
}

}  // namespace win32

// The window's client area keeps its size below the new bar.
TMenuBar::TMenuBar(TWindow& window, const char* /*name*/) : native_(std::make_unique<TNative>()) {
  native_->Handle = window.Native().Handle;
  const TSize client = window.ClientSize();
  SetMenu(native_->Handle, CreateMenu());
  win32::FitClient(native_->Handle, client);
}

// The menu goes with its window.
TMenuBar::~TMenuBar() = default;

struct TMenuCommand::TImpl {
  HWND window = nullptr;
  UINT id = 0;
};

TMenuCommand::TMenuCommand(TMenuBar& bar, const char* /*name*/, const std::string& caption)
    : impl_(std::make_unique<TImpl>()) {
  impl_->window = bar.Native().Handle;
  impl_->id = win32::AddMenuCommand(&OnClick);
  const TSize client = [&] {
    RECT r{};
    GetClientRect(impl_->window, &r);
    return TSize{r.right, r.bottom};
  }();
  AppendMenuA(GetMenu(impl_->window), MF_STRING, impl_->id, caption.c_str());
  DrawMenuBar(impl_->window);
  win32::FitClient(impl_->window, client);
}

// The command goes with this object, so that it never runs a handler that is gone.
TMenuCommand::~TMenuCommand() {
  win32::RemoveMenuCommand(impl_->id);
  if (IsWindow(impl_->window)) DeleteMenu(GetMenu(impl_->window), impl_->id, MF_BYCOMMAND);
}

std::string TMenuCommand::Caption() const {
  char caption[256] = {};
  GetMenuStringA(GetMenu(impl_->window), impl_->id, caption, sizeof(caption), MF_BYCOMMAND);
  return caption;
}

// The message that choosing the command sends.
void TMenuCommand::Click() { SendMessageA(impl_->window, WM_COMMAND, MAKEWPARAM(impl_->id, 0), 0); }

}  // namespace kestrum::ui
