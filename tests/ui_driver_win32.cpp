// The window tests' driver on Windows: modal windows are found and answered
// from a thread timer, which every modal loop (the system's too) dispatches.
#include "ui_driver.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "registry_key_win32.h"
#include "ui/toolkit/native_win32.h"

namespace kestrum::test {
namespace {

// The controls of the system's dialogs that the tests read and fill.
constexpr int kMessageText = 0xFFFF;
constexpr int kFolderTitle = 0x3742;
constexpr int kFileNameCombo = 0x47C;  // cmb13
constexpr int kFileNameEdit = 0x480;   // edt1

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  return name;
}

// The text of the item selected in the folder browser's tree.
std::string SelectedFolder(HWND browser) {
  HWND tree = FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr);
  if (tree == nullptr) return "";
  const auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (item == nullptr) return "";
  char text[MAX_PATH] = {};
  TVITEMA info{};
  info.mask = TVIF_TEXT;
  info.hItem = item;
  info.pszText = text;
  info.cchTextMax = sizeof(text);
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
  return text;
}

// Selects `path` in the folder browser: selecting expands the tree along the
// path and selects within the message. Wine's first try sometimes stops short
// of the folder (about one opening in five here) and the next one takes, so
// the path is selected again until the tree shows its folder as selected. The
// tree does not change by itself afterwards. (The message's return value is
// the dialog's, not the selection's, so the tree is read instead.)
void SelectFolder(HWND browser, const std::string& path) {
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  WaitFor([&] {
    SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
    return SelectedFolder(browser) == name;
  });
  EXPECT_EQ(SelectedFolder(browser), name) << "the folder browser did not take " << path;
}

std::string ItemText(HWND dialog, int id) {
  char text[1024] = {};
  GetDlgItemTextA(dialog, id, text, sizeof(text));
  return text;
}

BOOL CALLBACK FindIcon(HWND child, LPARAM data) {
  auto* found = reinterpret_cast<std::pair<HICON, bool>*>(data);
  if (reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)) == found->first) found->second = true;
  return TRUE;
}

class TWin32Modal : public TModal {
 public:
  explicit TWin32Modal(HWND modal) : modal_(modal) {}

  // Our windows by their names; the system's boxes by what they hold, since
  // they carry no name of ours.
  std::string Name() const override {
    const std::string name = ui::win32::NameOf(modal_);
    if (!name.empty()) return name;
    if (GetDlgItem(modal_, kMessageText) != nullptr) return "ErrorBox";
    if (FindWindowExA(modal_, nullptr, WC_TREEVIEWA, nullptr) != nullptr) return "BrowseForFolder";
    if (GetDlgItem(modal_, kFileNameCombo) != nullptr || GetDlgItem(modal_, kFileNameEdit) != nullptr) {
      return "SaveDialog1";
    }
    return "";
  }
  // The folder browser shows its title inside, above the tree.
  std::string Caption() const override {
    if (Name() == "BrowseForFolder") return ItemText(modal_, kFolderTitle);
    return ui::win32::WindowText(modal_);
  }
  std::string Text() const override { return ItemText(modal_, kMessageText); }
  // The system's error icon in one of the box's pictures.
  bool ErrorIcon() const override {
    std::pair<HICON, bool> search{LoadIconA(nullptr, IDI_HAND), false};
    EnumChildWindows(modal_, FindIcon, reinterpret_cast<LPARAM>(&search));
    return search.second;
  }
  int ButtonCount() const override {
    int count = 0;
    for (HWND child = GetWindow(modal_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      if (lstrcmpiA(ClassOf(child).c_str(), "Button") == 0 && IsWindowVisible(child)) ++count;
    }
    return count;
  }
  std::string FileName() const override {
    char path[MAX_PATH * 2] = {};
    SendMessageA(modal_, CDM_GETFILEPATH, sizeof(path), reinterpret_cast<LPARAM>(path));
    return path;
  }
  void Choose(const std::string& path) override {
    if (Name() == "BrowseForFolder") {
      SelectFolder(modal_, path);
    } else {
      for (int id : {kFileNameCombo, kFileNameEdit}) SetDlgItemTextA(modal_, id, path.c_str());
    }
    Confirm();
  }
  void Confirm() override {
    PostMessageA(modal_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(modal_, IDOK)));
  }
  void Cancel() override {
    PostMessageA(modal_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(modal_, IDCANCEL)));
  }

 private:
  HWND modal_;
};

// The open modal window: a visible, enabled top-level window of this thread
// that is one of the system's dialogs or an owned window of ours.
BOOL CALLBACK FindModal(HWND window, LPARAM data) {
  if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
  const bool dialog = ClassOf(window) == "#32770";
  const bool ours = ui::win32::WindowOfHandle(window) != nullptr && GetWindow(window, GW_OWNER) != nullptr;
  if (!dialog && !ours) return TRUE;
  *reinterpret_cast<HWND*>(data) = window;
  return FALSE;
}

HWND OpenModal() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindModal, reinterpret_cast<LPARAM>(&found));
  return found;
}

// A step of Poll, which a thread timer repeats.
struct TPoll {
  std::function<bool()> step;
  const char* missing = "";
  int tries_left = 500;
};

std::map<UINT_PTR, std::unique_ptr<TPoll>>& Polls() {
  static std::map<UINT_PTR, std::unique_ptr<TPoll>> polls;
  return polls;
}

void CALLBACK RunPoll(HWND, UINT, UINT_PTR id, DWORD) {
  try {
    const auto found = Polls().find(id);
    if (found == Polls().end()) return;
    // Taken out first: the step may run loops that would dispatch this timer again.
    KillTimer(nullptr, id);
    std::unique_ptr<TPoll> poll = std::move(found->second);
    Polls().erase(found);
    if (poll->step()) return;
    if (--poll->tries_left <= 0) {
      ADD_FAILURE() << poll->missing;
      return;
    }
    const UINT_PTR next = SetTimer(nullptr, 0, 10, RunPoll);
    ASSERT_NE(next, 0u);
    Polls()[next] = std::move(poll);
  } catch (...) {
    ADD_FAILURE() << "a step of the test failed";
  }
}

}  // namespace

// From a thread timer, which every modal loop (the system's too) dispatches.
void Poll(std::function<bool()> step, const char* missing) {
  const UINT_PTR id = SetTimer(nullptr, 0, 10, RunPoll);
  ASSERT_NE(id, 0u);
  Polls()[id] = std::make_unique<TPoll>(TPoll{std::move(step), missing});
}

namespace {

// Takes and handles messages until none from `first` to `last` for `window`
// waits any more. A WM_QUIT, which every filter lets through, stops it: it is
// left for the loop that it ends.
void HandlePosted(HWND window, UINT first, UINT last) {
  MSG message{};
  while (PeekMessageA(&message, window, first, last, PM_NOREMOVE) && message.message != WM_QUIT) {
    ui::win32::PumpMessage(false);
  }
}

// The watches that live, by their timers.
std::map<UINT_PTR, TModalWatch*>& Watches() {
  static std::map<UINT_PTR, TModalWatch*> watches;
  return watches;
}

ui::TApplication* application = nullptr;

}  // namespace

void WhenModal(std::function<void(TModal&)> answer) {
  Poll(
      [answer = std::move(answer)] {
        HWND modal = OpenModal();
        if (modal == nullptr) return false;
        TWin32Modal wrapped(modal);
        answer(wrapped);
        return true;
      },
      "no modal window opened");
}

struct TModalWatch::TImpl {
  std::function<void(TModal&)> answer;
  UINT_PTR timer = 0;
  int count = 0;
  // The box answered last, while it is still there: the answer is posted.
  HWND answered = nullptr;

  static void CALLBACK Look(HWND, UINT, UINT_PTR id, DWORD) {
    try {
      const auto found = Watches().find(id);
      if (found == Watches().end()) return;
      TImpl& watch = *found->second->impl_;
      HWND modal = OpenModal();
      if (modal == nullptr || modal == watch.answered) return;
      watch.answered = modal;
      ++watch.count;
      TWin32Modal wrapped(modal);
      watch.answer(wrapped);
    } catch (...) {
      ADD_FAILURE() << "the answer to a modal window failed";
    }
  }
};

TModalWatch::TModalWatch(std::function<void(TModal&)> answer) : impl_(std::make_unique<TImpl>()) {
  impl_->answer = std::move(answer);
  impl_->timer = SetTimer(nullptr, 0, 10, TImpl::Look);
  EXPECT_NE(impl_->timer, 0u);
  Watches()[impl_->timer] = this;
}

TModalWatch::~TModalWatch() {
  KillTimer(nullptr, impl_->timer);
  Watches().erase(impl_->timer);
}

int TModalWatch::Count() const { return impl_->count; }

void UserClick(const ui::TControl& control) {
  HWND target = control.Native().Handle;
  RECT client{};
  GetClientRect(target, &client);
  const LPARAM at = MAKELPARAM(std::min<LONG>(8, client.right / 2), client.bottom / 2);
  PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(target, WM_LBUTTONUP, 0, at);
  HandlePosted(target, WM_LBUTTONDOWN, WM_LBUTTONUP);
}

void UserEscape(const ui::TWindow& window) {
  HWND frame = window.Native().Handle;
  HWND focus = GetFocus();
  HWND target = focus != nullptr && IsChild(frame, focus) ? focus : frame;
  PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(target, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u));
  HandlePosted(target, WM_KEYFIRST, WM_KEYLAST);
}

// Posted, as the system's close command is.
void UserClose(const ui::TWindow& window) {
  HWND frame = window.Native().Handle;
  PostMessageA(frame, WM_CLOSE, 0, 0);
  HandlePosted(frame, WM_CLOSE, WM_CLOSE);
}

void UseApplication(ui::TApplication& app) { application = &app; }

void RunUntilTheProgramEnds(const std::function<int(ui::TApplication&)>& run) {
  std::exit(run ? run(*application) : application->Run());
}

// A registry key of the test's own stands for the folder; the keys go when the test program ends.
void UseSettingsFolder(const TTempDir& /*config*/) {
  static std::list<TSettingsKey> keys;
  keys.emplace_back("ui");
}

bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > static_cast<DWORD>(timeout_ms)) return done();
    if (!ui::win32::PumpMessage(false)) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

}  // namespace kestrum::test
