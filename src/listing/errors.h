// Failures of a listing run; each carries the message the user is shown.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrum {

// The output file could not be created or emptied.
class EFCreateError : public std::runtime_error {
 public:
  explicit EFCreateError(const std::string& path)
      : std::runtime_error("ファイル " + path + " を作成できません") {}
};

// The listing could not be written in full.
class EWriteError : public std::runtime_error {
 public:
  EWriteError() : std::runtime_error("ストリームへの書き込みエラー") {}
};

}  // namespace kestrum
