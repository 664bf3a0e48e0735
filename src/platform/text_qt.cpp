/*
 * Converts between the locale's bytes and Qt text through DecodeLocal and EncodeLocal, with UTF-16
 * as the form passed between them in both directions.
 */
#include "platform/text_qt.h"

#include "platform/local_text.h"

namespace kestrum::platform::qt {

QString Text(std::string_view bytes) {
  const std::u16string text = DecodeLocal(bytes);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Bytes(const QString& text) {
  return EncodeLocal(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
}

}  // namespace kestrum::platform::qt
