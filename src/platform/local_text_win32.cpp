#include <windows.h>

#include <clocale>
#include <optional>
#include <string>

#include "platform/codepage.h"
#include "platform/local_text.h"
#include "platform/local_text_internal.h"

namespace kestrum::platform {
namespace {

using internal::IsSurrogate;

// The code page the compiler puts the program's own texts in.
constexpr UINT kSourceCodePage = 932;

// The code page's bytes of one character (one or two UTF-16 units), or
// nothing when the code page lacks it; no best-fit look-alikes.
std::optional<std::string> Encoded(UINT code_page, std::u16string_view c) {
  const auto* const wide = reinterpret_cast<const wchar_t*>(c.data());
  const int units = static_cast<int>(c.size());
  char buffer[8];
  BOOL lacks = FALSE;
  // UTF-8 takes neither the flag nor the question, also as the ANSI code page.
  const bool utf8 = (code_page == CP_ACP ? GetACP() : code_page) == CP_UTF8;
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

// The system steps the ANSI code page by its lead bytes; NUL is no
// character here, and a lone surrogate none either.
std::optional<internal::TLocalChar> internal::FirstLocalChar(std::string_view bytes) {
  const std::size_t n = CurrentCodePage().CharLength(bytes);
  const std::string_view one = bytes.substr(0, n);
  const std::optional<std::u16string> c = one == std::string_view("\0", 1) ? std::nullopt : Decoded(CP_ACP, one);
  if (!c || c->empty() || c->size() > 2 || (c->size() == 1 && IsSurrogate((*c)[0]))) return std::nullopt;
  return TLocalChar{n, *c};
}

std::optional<std::string> internal::LocalBytes(std::u16string_view c) { return Encoded(CP_ACP, c); }

// The ANSI code page is the system's; the C run-time follows the user's locale.
void UseUserLocale() { std::setlocale(LC_ALL, ""); }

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
