// The listing's output file: created for this run alone, written as the walk goes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrum::platform {

class TOutputFile {
 public:
  TOutputFile() = default;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
  ~TOutputFile();

  // Opens `path` (relative to the current directory) for reading and writing,
  // creating it or emptying it; while it stays open no other run may hold it
  // (on Windows: nobody else may open it). A regular file that its owner may
  // not write is read-only, whoever runs. On POSIX systems anything else (a
  // pipe, a device) is opened for writing only.
  // False, with an existing file left untouched where possible, when it cannot.
  // From then on a write past the process's file-size limit, or into a pipe
  // whose reader has gone, fails (Write gives false) rather than ending the
  // process.
  bool Create(const std::string& path);

  // Appends every piece in order; false when not all bytes reached the file.
  bool Write(std::span<const std::string_view> pieces);

  // Empties a regular file again, for a run that is given up; false when it
  // cannot (a device or a pipe keeps what it was given).
  bool Empty();

  // Releases the file; safe to call more than once.
  void Close();

 private:
  // The open file: its descriptor, or on Windows its HANDLE; -1 (which is
  // also INVALID_HANDLE_VALUE) when none.
  std::intptr_t file_ = -1;
};

}  // namespace kestrum::platform
