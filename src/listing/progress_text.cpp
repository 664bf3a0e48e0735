/*
 * Writes a count in decimal with a comma between each group of three digits, counted from the
 * right.
 */
#include "listing/progress_text.h"

namespace kestrum {

std::string GroupedCount(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit with a multiple of three digits after it, so 12345 becomes
    // 12,345.
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace kestrum
