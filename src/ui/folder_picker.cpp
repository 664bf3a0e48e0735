#include "ui/folder_picker.h"

#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/local_text.h"

namespace kestrum {

std::string BrowseForFolder(ui::TWindow& owner) {
  return ui::ChooseFolder(owner, platform::MessageText("フォルダを選んで下さい"));
}

std::string WithTrailingSeparator(const std::string& path) {
  const std::string_view separator(&platform::kPathSeparator, 1);
  // The last whole character: the second byte of a two-byte one is never the separator.
  if (platform::CurrentCodePage().LastChar(path) == separator) return path;
  return path + platform::kPathSeparator;
}

}  // namespace kestrum
