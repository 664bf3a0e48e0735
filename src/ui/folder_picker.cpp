#include "ui/folder_picker.h"

#include "platform/codepage.h"
#include "platform/local_text.h"

namespace kestrum {

std::string BrowseForFolder(ui::TWindow& owner) {
  return ui::ChooseFolder(owner, platform::MessageText("フォルダを選んで下さい"));
}

std::string WithTrailingSeparator(const std::string& path) {
  if (platform::CurrentCodePage().LastChar(path) == "/") return path;
  return path + '/';
}

}  // namespace kestrum
