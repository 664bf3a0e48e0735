/*
 * Converts between locale bytes and QString via the platform's UTF-16 codec.
 */
#include "ui/toolkit/text_qt.h"

#include "platform/local_text.h"

namespace kestrum::ui::qt {

QString Text(std::string_view bytes) {
  const std::u16string text = platform::DecodeLocal(bytes);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Bytes(const QString& text) {
  // size() counts UTF-16 units, matching utf16().
  return platform::EncodeLocal(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

}  // namespace kestrum::ui::qt
