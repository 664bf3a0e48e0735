// The pseudo-random sequence of the test trees and the benchmark's data sets.
#pragma once

#include <cstdint>

namespace kestrum::test {

// splitmix64: the same sequence from the same seed on every platform and
// library, unlike the standard distributions.
class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  // Uniform enough in [0, n) for n far below 2^64.
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
  std::uint64_t Below64(std::uint64_t n) { return Next() % n; }
  unsigned Percent() { return static_cast<unsigned>(Below64(100)); }

 private:
  std::uint64_t state_;
};

}  // namespace kestrum::test
