// Failures of a listing run; each carries the message the user is shown, in
// the locale's character set (a path in it as its bytes).
#pragma once

#include <stdexcept>
#include <string>

#include "platform/local_text.h"

namespace kestrum {

// The output file could not be created or emptied.
class EFCreateError : public std::runtime_error {
 public:
  explicit EFCreateError(const std::string& path)
      : std::runtime_error(platform::MessageText("ファイル ") + path + platform::MessageText(" を作成できません")) {}
};

// A directory could not be read for lack of the system's resources (too
// many open files, no memory): skipping it would lose its entries unseen.
class EShortOfResources : public std::runtime_error {
 public:
  explicit EShortOfResources(const std::string& prefix)
      : std::runtime_error(platform::MessageText("ディレクトリ ") + prefix +
                           platform::MessageText(" を読むためのリソースが不足しています")) {}
};

// A directory could not be opened or read for a reason that says its
// entries exist but cannot be had now (a device, the network, a server), or
// the root could not be listed at all: skipping it would pass a partial
// listing off as a whole one. `reason` is the system's, in the locale's
// character set.
class EDirectoryUnreadable : public std::runtime_error {
 public:
  EDirectoryUnreadable(const std::string& prefix, const std::string& reason)
      : std::runtime_error(platform::MessageText("ディレクトリ ") + prefix + platform::MessageText(" を読めません: ") +
                           reason) {}
};

// The listing could not be written in full.
class EWriteError : public std::runtime_error {
 public:
  EWriteError() : std::runtime_error(platform::MessageText("ストリームへの書き込みエラー")) {}
};

// The run was asked to stop (TListingProgress::Stop); the output file was
// emptied. Not a failure for the user: nothing is shown for it.
class EStopped : public std::runtime_error {
 public:
  EStopped() : std::runtime_error("stopped") {}
};

}  // namespace kestrum
