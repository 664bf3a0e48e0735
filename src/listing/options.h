// What one listing run is asked to do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/directory.h"

namespace kestrum {

// Kinds of entry that may be written; an entry with none of the four kinds
// is always written.
using TSearchFilter = std::uint8_t;
inline constexpr TSearchFilter sfHide = 1;
inline constexpr TSearchFilter sfSystem = 2;
inline constexpr TSearchFilter sfDir = 4;
inline constexpr TSearchFilter sfReadOnly = 8;

// Columns after the name. ocClass changes nothing in a line; ocAbs makes the
// first column the full path; ocAll (every bit) includes ocAbs.
using TOutputColumns = std::uint8_t;
inline constexpr TOutputColumns ocTime = 1;
inline constexpr TOutputColumns ocSize = 2;
inline constexpr TOutputColumns ocAttr = 4;
inline constexpr TOutputColumns ocClass = 8;
inline constexpr TOutputColumns ocAbs = 16;
inline constexpr TOutputColumns ocAll = 255;

struct TListingOptions {
  std::string RootPrefix;  // directory path ending in the separator, used byte for byte
  std::string OutputPath;  // the CSV file, byte for byte; relative to the current directory
  TSearchFilter Filter = 0;
  TOutputColumns Columns = 0;
  bool Descend = false;  // also list every directory below the root, level by level
};

// How a run shares its work out; the listing's bytes are the same whatever
// it holds. Users have no say in it: a run takes the defaults.
struct TListingTuning {
  // Threads that read directories at the start; 0: the platform's choice (one
  // per usable core on POSIX, one on Windows).
  unsigned Threads = 0;
  std::size_t ReadBytes = platform::TNameBatch::kDefaultBytes;  // names taken from a directory per read, per buffer
  std::size_t ChunkEntries = 1024;  // entries of a read whose facts one thread takes at a time
  // Lines read ahead of the one being written: past this, only the directory
  // at the front of the listing reads on, so memory stays near it whatever
  // the listing's length.
  std::size_t HeldBytes = std::size_t{8} << 20;
  // The most threads the walk grows to while those it has wait on the file
  // system (a file server's round trips) and directories wait to be read;
  // 0: kMaxReadingThreads. Never fewer than Threads.
  unsigned MaxThreads = 0;
};

// The most reading threads a walk grows to by default.
inline constexpr unsigned kMaxReadingThreads = 64;

}  // namespace kestrum
