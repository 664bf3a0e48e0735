/*
 * Keeps one process-wide directory hook behind a mutex, so tests may replace it while reading
 * threads fetch it.
 */
#include "listing/directory_hook.h"

#include <mutex>
#include <utility>

namespace kestrum {
namespace {

std::mutex hook_mutex;
TDirectoryHook directory_hook;

}  // namespace

void SetDirectoryHook(TDirectoryHook hook) {
  const std::lock_guard<std::mutex> lock(hook_mutex);
  directory_hook = std::move(hook);
}

TDirectoryHook DirectoryHook() {
  const std::lock_guard<std::mutex> lock(hook_mutex);
  // Returned by value, so the caller runs it outside this lock.
  return directory_hook;
}

}  // namespace kestrum
