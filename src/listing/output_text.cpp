#include "listing/output_text.h"

#include <algorithm>
#include <cstring>

namespace kestrum {

// Doubles, so that a stretch of n bytes costs at most n bytes of copying.
void TOutputText::Grow(std::size_t at_least) {
  constexpr std::size_t kFirst = std::size_t{4} << 10;
  const std::size_t capacity = std::max({kFirst, 2 * capacity_, size_ + at_least});
  std::unique_ptr<char[]> data(new char[capacity]);
  if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace kestrum
