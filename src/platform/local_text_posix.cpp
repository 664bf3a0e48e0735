/*
 * Answers the two character-set questions of local_text_internal.h with the C library's mbrtowc
 * and wcrtomb, so each answer follows the LC_CTYPE locale current at the call. Characters pass
 * from wchar_t code points to UTF-16 through AppendUtf16, and back through the pair recombination
 * in LocalBytes. MessageText decodes the program's UTF-8 text to code points and encodes each one
 * on the same wcrtomb path.
 */
#include <langinfo.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <optional>

#include "platform/local_text.h"
#include "platform/local_text_internal.h"

namespace kestrum::platform {
namespace {

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // Example: U+1F600 gives 0xF600, so 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// The locale's bytes of `c`, or nothing when its character set lacks it.
std::optional<std::string> Encoded(char32_t c) {
  // A code point wider than wchar_t counts as lacking rather than being cut short.
  if (c > static_cast<char32_t>(WCHAR_MAX)) return std::nullopt;
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(buffer, static_cast<wchar_t>(c), &state);
  if (n == static_cast<std::size_t>(-1)) return std::nullopt;
  return std::string(buffer, n);
}

// The code points of valid UTF-8 text; nothing for anything else.
std::optional<std::u32string> Utf8CodePoints(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    char32_t c = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07u;
    } else if (lead >= 0xE0) {
      length = 3;
      c = lead & 0x0Fu;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1Fu;
    } else if (lead >= 0x80) {
      return std::nullopt;
    }
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto trail = static_cast<unsigned char>(text[i + k]);
      if ((trail & 0xC0u) != 0x80u) return std::nullopt;
      // Example: C3 A9 starts with c = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
      c = (c << 6) | (trail & 0x3Fu);
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

}  // namespace

// The locale's character as mbrtowc reads it; real surrogates are no
// characters, so that they stay apart from the escaped bytes.
std::optional<internal::TLocalChar> internal::FirstLocalChar(std::string_view bytes) {
  wchar_t wc = 0;
  std::mbstate_t state{};
  const std::size_t n = std::mbrtowc(&wc, bytes.data(), bytes.size(), &state);
  const auto c = static_cast<char32_t>(wc);
  // n is 0 for NUL, while (size_t)-1 for invalid bytes and (size_t)-2 for incomplete ones both
  // exceed bytes.size(), so all three give nothing.
  if (n == 0 || n > bytes.size() || IsSurrogate(c) || c > 0x10FFFF) return std::nullopt;
  TLocalChar one{n, {}};
  AppendUtf16(one.units, c);
  return one;
}

std::optional<std::string> internal::LocalBytes(std::u16string_view c) {
  char32_t code = c[0];
  // Example: the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (c.size() == 2) code = 0x10000 + ((code - 0xD800) << 10) + (c[1] - 0xDC00u);
  return Encoded(code);
}

void UseUserLocale() {
  std::setlocale(LC_ALL, "");
  // Only LC_CTYPE is switched, so the other categories keep the user's settings.
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string MessageText(std::string_view utf8) {
  const std::optional<std::u32string> points = Utf8CodePoints(utf8);
  // Any failure returns the whole text unchanged, never a partly converted one.
  if (!points) return std::string(utf8);
  std::string out;
  for (const char32_t c : *points) {
    const std::optional<std::string> bytes = Encoded(c);
    if (!bytes) return std::string(utf8);
    out += *bytes;
  }
  return out;
}

}  // namespace kestrum::platform
