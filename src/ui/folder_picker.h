// Picking the directory to list.
#pragma once

#include <QString>

class QWidget;

namespace kestrum {

// Shows the toolkit's directory chooser, titled "フォルダを選んで下さい", modal
// to `owner`, offering directories only and opening at its own default
// place. Returns the chosen directory's path (PathText of its bytes, which
// are found on disk also where the chooser's names lost some), or an empty
// text when cancelled.
QString BrowseForFolder(QWidget* owner);

// `path` with "/" appended unless its last whole character already is "/".
QString WithTrailingSeparator(const QString& path);

}  // namespace kestrum
