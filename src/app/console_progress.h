// A listing run's progress on a terminal: one line on standard error,
// rewritten in place.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "listing/progress.h"

namespace kestrum {

// The line for `entries` listed so far while `directory` is read, on a
// terminal `columns` wide: the count with its thousands grouped, then the
// directory where the whole line fits in one column less than the width
// (so that the terminal never wraps it; a byte is taken for a column, which
// no character of the locale's character sets is narrower than). A control
// character in the directory shows as "?".
std::string ProgressLine(std::uint64_t entries, std::string_view directory, int columns);

// For as long as it lives, where standard error is a terminal: from half a
// second on, `progress` as its line there, rewritten in place (carriage
// return, the line, erase to the line's end) whenever it has changed, at
// most four times a second; the line is erased when the object goes.
// Where standard error is no terminal, nothing.
class TConsoleProgress {
 public:
  explicit TConsoleProgress(const TListingProgress& progress);
  TConsoleProgress(const TConsoleProgress&) = delete;
  TConsoleProgress& operator=(const TConsoleProgress&) = delete;
  ~TConsoleProgress();

 private:
  void Show();

  const TListingProgress& progress_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace kestrum
