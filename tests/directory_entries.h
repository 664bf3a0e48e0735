// A directory's enumeration as the tests compare it: each entry's facts by name.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "platform/directory.h"

namespace kestrum::test {

// What the enumeration tells of one entry.
struct TFacts {
  std::uint32_t attr;
  std::uint64_t size;
  std::int64_t time;
  friend bool operator==(const TFacts&, const TFacts&) = default;
};

std::ostream& operator<<(std::ostream& os, const TFacts& f);

// Every entry of the enumeration for `prefix`, by name; none when it cannot be opened.
std::map<std::string, TFacts> Entries(const std::string& prefix);

// The names of those entries.
std::set<std::string> Names(const std::string& prefix);

// The identity of the directory at `prefix`, as a fresh open reads it; fails
// the test when it cannot be opened.
platform::TDirId IdOf(const std::string& prefix);

// `unix_seconds` as the enumeration's file time.
constexpr std::int64_t FileTime(long long unix_seconds) {
  return unix_seconds * 10000000 + platform::kUnixEpochFileTime;
}

}  // namespace kestrum::test
