// Text between the locale's bytes and Qt, for every part built on Qt (the
// controls and the settings file), so that a path's bytes survive both.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace kestrum::ui::qt {

// `bytes` of the locale's character set as text; a byte that begins no
// character becomes the lone surrogate U+DC80 to U+DCFF, which an edit box
// shows as a replacement mark.
QString Text(std::string_view bytes);
// The bytes that `text` stands for: Bytes(Text(b)) == b for all bytes b.
std::string Bytes(const QString& text);

}  // namespace kestrum::ui::qt
