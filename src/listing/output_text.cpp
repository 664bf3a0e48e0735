#include "listing/output_text.h"

#include <algorithm>
#include <cstring>

namespace kestrum {

void TOutputText::AddBlock(std::size_t at_least) {
  const std::size_t capacity = std::max(kBlockSize, at_least);
  // Left uninitialised: untouched pages cost no memory.
  blocks_.push_back({std::unique_ptr<char[]>(new char[capacity]), capacity, 0});
}

void TOutputText::Append(std::string_view bytes) {
  char* out = Reserve(bytes.size());
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  Commit(bytes.size());
}

std::vector<std::string_view> TOutputText::Pieces() const {
  std::vector<std::string_view> pieces;
  pieces.reserve(blocks_.size());
  for (const Block& b : blocks_) pieces.emplace_back(b.data.get(), b.used);
  return pieces;
}

void TOutputText::PiecesSince(TMark mark, std::vector<std::string_view>& pieces) const {
  for (std::size_t b = mark.block; b < blocks_.size(); ++b) {
    const std::size_t from = b == mark.block ? mark.used : 0;
    if (blocks_[b].used > from) pieces.emplace_back(blocks_[b].data.get() + from, blocks_[b].used - from);
  }
}

std::string TOutputText::Str() const {
  std::string text;
  text.reserve(size_);
  for (const Block& b : blocks_) text.append(b.data.get(), b.used);
  return text;
}

}  // namespace kestrum
