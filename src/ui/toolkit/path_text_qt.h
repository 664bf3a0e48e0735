// Paths between their bytes and Qt's text, without loss (the Qt backend's).
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace kestrum {

// `bytes` of the locale's character set as text; a byte that begins no
// character becomes the lone surrogate U+DC80 to U+DCFF, which an edit box
// shows as a replacement mark.
QString PathText(std::string_view bytes);

// The bytes that `text` stands for: PathBytes(PathText(b)) == b for all bytes b.
std::string PathBytes(const QString& text);

}  // namespace kestrum
