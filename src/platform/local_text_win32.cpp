#include <windows.h>

#include <clocale>
#include <optional>
#include <string>

#include "platform/codepage.h"
#include "platform/local_text.h"

namespace kestrum::platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;
// The code page the compiler puts the program's own texts in.
constexpr UINT kSourceCodePage = 932;

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The code page's bytes of one character (one or two UTF-16 units), or
// nothing when the code page lacks it; no best-fit look-alikes.
std::optional<std::string> Encoded(UINT code_page, std::u16string_view c) {
  const auto* const wide = reinterpret_cast<const wchar_t*>(c.data());
  const int units = static_cast<int>(c.size());
  char buffer[8];
  BOOL lacks = FALSE;
  const bool utf8 = code_page == CP_UTF8;
  const int n = WideCharToMultiByte(code_page, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, units, buffer, sizeof buffer,
                                    nullptr, utf8 ? nullptr : &lacks);
  if (n <= 0 || lacks) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

// The UTF-16 text of `bytes` in `code_page`, or nothing when they are no
// valid text of it.
std::optional<std::u16string> Decoded(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return std::u16string();
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::u16string text(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()), n);
  return text;
}

}  // namespace

// The ANSI code page is the system's; the C run-time follows the user's locale.
void UseUserLocale() { std::setlocale(LC_ALL, ""); }

std::u16string DecodeLocal(std::string_view bytes) {
  const TCodePage& page = CurrentCodePage();
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t n = page.CharLength(bytes.substr(i));
    const std::string_view one = bytes.substr(i, n);
    // A character counts only when it comes back as the same bytes: code
    // pages that map two byte sequences to one character stay exact.
    const std::optional<std::u16string> c = one == std::string_view("\0", 1) ? std::nullopt : Decoded(CP_ACP, one);
    if (c && !c->empty() && c->size() <= 2 && !(c->size() == 1 && IsSurrogate((*c)[0]))) {
      const std::optional<std::string> back = Encoded(CP_ACP, *c);
      if (back && *back == one) {
        out += *c;
        i += n;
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
    } else if (IsSurrogate(c)) {
      out.push_back('?');
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (const std::optional<std::string> bytes = Encoded(CP_ACP, text.substr(i, units))) {
      out += *bytes;
    } else {
      out.push_back('?');
    }
    i += units - 1;
  }
  return out;
}

// The compiler wrote the program's texts in code page 932, the target
// systems' own: they are used as they are there, and carried into another
// ANSI code page where it has their characters.
std::string MessageText(std::string_view text) {
  if (GetACP() == kSourceCodePage) return std::string(text);
  const std::optional<std::u16string> wide = Decoded(kSourceCodePage, text);
  if (!wide) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < wide->size(); ++i) {
    const std::size_t units = IsSurrogate((*wide)[i]) && i + 1 < wide->size() ? 2 : 1;
    const std::optional<std::string> bytes = Encoded(CP_ACP, std::u16string_view(*wide).substr(i, units));
    if (!bytes) return std::string(text);
    out += *bytes;
    i += units - 1;
  }
  return out;
}

}  // namespace kestrum::platform
