// The window tests' driver on Windows: modal windows are found and answered
// from a thread timer, which every modal loop (the system's too) dispatches.
#include "ui_driver.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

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

struct TPoll {
  std::function<void(TModal&)> answer;
  int tries_left = 500;
};

std::map<UINT_PTR, std::unique_ptr<TPoll>>& Polls() {
  static std::map<UINT_PTR, std::unique_ptr<TPoll>> polls;
  return polls;
}

void CALLBACK PollModal(HWND, UINT, UINT_PTR id, DWORD) {
  try {
    const auto found = Polls().find(id);
    if (found == Polls().end()) return;
    TPoll& poll = *found->second;
    HWND modal = OpenModal();
    if (modal == nullptr && --poll.tries_left > 0) return;
    KillTimer(nullptr, id);
    const std::unique_ptr<TPoll> done = std::move(found->second);
    Polls().erase(found);
    if (modal == nullptr) {
      ADD_FAILURE() << "no modal window opened";
      return;
    }
    TWin32Modal wrapped(modal);
    done->answer(wrapped);
  } catch (...) {
    ADD_FAILURE() << "the answer to a modal window failed";
  }
}

}  // namespace

void WhenModal(std::function<void(TModal&)> answer) {
  const UINT_PTR id = SetTimer(nullptr, 0, 10, PollModal);
  ASSERT_NE(id, 0u);
  Polls()[id] = std::make_unique<TPoll>(TPoll{std::move(answer)});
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
