// The text of one stretch of a listing: lines appended in one growing piece
// of memory, written out and released as soon as the listing reaches it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace kestrum {

class TOutputText {
 public:
  TOutputText() = default;
  // A move leaves the source empty.
  TOutputText(TOutputText&& other) noexcept
      : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  TOutputText& operator=(TOutputText&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  // Room for at least `n` more bytes, contiguous; valid until the next call.
  char* Reserve(std::size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    return data_.get() + size_;
  }

  // Keeps `n` bytes of the space that the last Reserve returned.
  void Commit(std::size_t n) { size_ += n; }

  std::size_t size() const { return size_; }
  // The memory it holds, as counted against the walk's limit.
  std::size_t capacity() const { return capacity_; }

  // The text; valid until the next Reserve, and while the text lives (a move keeps it).
  std::string_view View() const { return {data_.get(), size_}; }
  // For tests: a copy of the text.
  std::string Str() const { return std::string(View()); }

 private:
  void Grow(std::size_t at_least);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace kestrum
