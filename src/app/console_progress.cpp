#include "app/console_progress.h"

#include <cstdio>
#include <system_error>

#include "listing/progress_text.h"
#include "platform/console.h"

namespace kestrum {
namespace {

// The line shows half a second into the run, then changes at most four times a second.
constexpr std::chrono::milliseconds kDelay{500};
constexpr std::chrono::milliseconds kInterval{250};

// Back to the line's start; erase from the cursor to the line's end.
constexpr std::string_view kLineStart = "\r";
constexpr std::string_view kEraseToEnd = "\x1b[K";

void WriteError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string ProgressLine(std::uint64_t entries, std::string_view directory, int columns) {
  std::string line = GroupedCount(entries);
  const std::size_t width = columns > 0 ? static_cast<std::size_t>(columns) : 0;
  if (directory.empty() || line.size() + 1 + directory.size() >= width) return line;
  line += ' ';
  for (const char c : directory) {
    const auto byte = static_cast<unsigned char>(c);
    line += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return line;
}

TConsoleProgress::TConsoleProgress(const TListingProgress& progress) : progress_(progress) {
  if (!platform::ErrorIsTerminal()) return;
  try {
    thread_ = std::thread([this] { Show(); });
  } catch (const std::system_error&) {
    // The run goes on without its line.
  }
}

TConsoleProgress::~TConsoleProgress() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TConsoleProgress::Show() {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto done = [this] { return done_; };
  if (wake_.wait_for(lock, kDelay, done)) return;
  std::string shown;
  do {
    const std::string line = ProgressLine(progress_.Entries(), progress_.Directory(), platform::ErrorTerminalColumns());
    if (line != shown) {
      WriteError(std::string(kLineStart) + line + std::string(kEraseToEnd));
      shown = line;
    }
  } while (!wake_.wait_for(lock, kInterval, done));
  WriteError(std::string(kLineStart) + std::string(kEraseToEnd));
}

}  // namespace kestrum
