// Picking the directory to list.
#pragma once

#include <string>

#include "ui/toolkit.h"

namespace kestrum {

// Shows the desktop's folder browser, titled "フォルダを選んで下さい", modal to
// `owner`, offering directories only and opening at its own default place.
// Returns the chosen directory's path bytes, or empty when cancelled.
std::string BrowseForFolder(ui::TWindow& owner);

// `path` with the platform's path separator ("/", or "\" on
// Windows) appended unless its last whole character already is one.
std::string WithTrailingSeparator(const std::string& path);

}  // namespace kestrum
