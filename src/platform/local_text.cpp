// The lossless conversion between path bytes and UTF-16, the same on every
// platform over the character-set questions of local_text_internal.h.
#include "platform/local_text.h"

#include "platform/local_text_internal.h"

namespace kestrum::platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

}  // namespace

std::u16string DecodeLocal(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // A character counts only when it encodes back to the same bytes: this
    // keeps the decoding exact for character sets that map two byte sequences
    // to one character.
    if (const std::optional<internal::TLocalChar> c = internal::FirstLocalChar(bytes.substr(i))) {
      const std::optional<std::string> back = internal::LocalBytes(c->units);
      if (back && *back == bytes.substr(i, c->length)) {
        out += c->units;
        i += c->length;
        continue;
      }
    }
    if (bytes[i] == '\0') {
      out.push_back(u'\0');
    } else {
      out.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i])));
    }
    ++i;
  }
  return out;
}

std::string EncodeLocal(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    std::size_t units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      units = 2;
    } else if (c >= kEscapeBase && c <= kEscapeBase + 0xFF) {
      out.push_back(static_cast<char>(c - kEscapeBase));
      continue;
    } else if (internal::IsSurrogate(c)) {
      out.push_back('?');
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (const std::optional<std::string> bytes = internal::LocalBytes(text.substr(i, units))) {
      out += *bytes;
    } else {
      out.push_back('?');
    }
    i += units - 1;
  }
  return out;
}

}  // namespace kestrum::platform
