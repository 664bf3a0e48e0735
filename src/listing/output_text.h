// The text of a run, held in memory until it is written in one piece.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

// Appends go into fixed-size blocks, so the text never moves and its memory
// stays close to its length however long it grows.
class TOutputText {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  // Room for at least `n` more bytes, contiguous; valid until the next call.
  char* Reserve(std::size_t n) {
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < n) AddBlock(n);
    return blocks_.back().data.get() + blocks_.back().used;
  }

  // Keeps `n` bytes of the space that the last Reserve returned.
  void Commit(std::size_t n) {
    blocks_.back().used += n;
    size_ += n;
  }

  void Append(std::string_view bytes);

  std::size_t size() const { return size_; }

  // A place in the text, to take what is appended after it.
  struct TMark {
    std::size_t block = 0;
    std::size_t used = 0;
  };
  TMark End() const { return blocks_.empty() ? TMark{} : TMark{blocks_.size() - 1, blocks_.back().used}; }

  // Adds to `pieces` what was appended since `mark`, in order; the pieces
  // stay valid while the text lives, even when it is moved.
  void PiecesSince(TMark mark, std::vector<std::string_view>& pieces) const;

  // The text as pieces in order, for one gathered write.
  std::vector<std::string_view> Pieces() const;

  // The text as one string.
  std::string Str() const;

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  void AddBlock(std::size_t at_least);

  std::vector<Block> blocks_;
  std::size_t size_ = 0;
};

}  // namespace kestrum
