// For any text, the stored number is exactly what the conversion rule gives,
// worked out here the long way, or nothing.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "settings/settings_store.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// True only when every character is a digit of `base` and there is at least one, so "0x" alone or
// a bare sign gives nothing.
bool AllOf(std::string_view digits, int base) {
  for (const char c : digits) {
    const bool decimal = c >= '0' && c <= '9';
    const bool hex = decimal || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!(base == 10 ? decimal : hex)) return false;
  }
  return !digits.empty();
}

// The rule, step by step: spaces, a sign, a prefix, digits to the end.
std::optional<std::int32_t> Expected(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  bool negative = false;
  if (text.starts_with('-') || text.starts_with('+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (!text.starts_with(prefix)) continue;
    const std::string_view digits = text.substr(prefix.size());
    if (!AllOf(digits, 16)) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // A hex value fits in 32 unsigned bits and is then taken as two's complement, so "$FFFFFFFF"
    // gives -1 and "0x100000000" nothing.
    if (error != std::errc() || end != digits.data() + digits.size() || value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  // Checking the characters first also stops from_chars from taking a second sign, as in "--5",
  // which it would read as -5.
  if (!AllOf(text, 10)) return std::nullopt;
  // The magnitude is read into 64 bits so that "-2147483648" reaches INT32_MIN, while "2147483648"
  // is refused below.
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Both must be empty, or both hold the same number.
  Check(kestrum::IntegerOfText(text) == Expected(text));
  return 0;
}
