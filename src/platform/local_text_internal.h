// The two questions the shared text conversion asks the platform's character
// set; each platform answers them in its local_text_<platform>.cpp.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum::platform::internal {

inline bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// One character of the locale's set: the bytes it takes and its UTF-16 units.
struct TLocalChar {
  std::size_t length;
  std::u16string units;
};

// The length and character of the bytes at the start of `bytes` (not empty),
// or nothing when they begin with NUL or with no whole character of the set.
std::optional<TLocalChar> FirstLocalChar(std::string_view bytes);

// The locale's bytes of one character (one UTF-16 unit or a surrogate pair),
// or nothing when the set lacks it.
std::optional<std::string> LocalBytes(std::u16string_view c);

}  // namespace kestrum::platform::internal
