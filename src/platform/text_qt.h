// Text between the locale's bytes and Qt, for every part built on Qt (the
// settings file and the controls), so that a path's bytes survive both.
// Built on Qt only (the library kestrum_qt_text).
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace kestrum::platform::qt {

// `bytes` of the locale's character set as text; a byte that begins no
// character becomes the lone surrogate U+DC80 to U+DCFF, which an edit box
// shows as a replacement mark.
QString Text(std::string_view bytes);
// The bytes that `text` stands for: Bytes(Text(b)) == b for all bytes b.
std::string Bytes(const QString& text);

}  // namespace kestrum::platform::qt
