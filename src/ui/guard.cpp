/*
 * Turns an escaped failure into a message for the display set by SetShowError, else standard
 * error. Exhausted memory gets its own text, and a non-standard throw gets an empty one.
 */
#include "ui/guard.h"

#include <cstdio>
#include <new>
#include <string>

#include "platform/local_text.h"

namespace kestrum {
namespace {

TShowError show_error = nullptr;

}  // namespace

void SetShowError(TShowError show) { show_error = show; }

std::string FailureMessage(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return platform::MessageText("メモリが不足しています");
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return {};
}

void ShowFailure(const std::exception_ptr& failure) noexcept {
  std::string message;
  try {
    message = FailureMessage(failure);
    if (show_error != nullptr) {
      show_error(message);
      return;
    }
  } catch (...) {
    // A display that fails itself leaves only standard error.
  }
  // Reached without a display, or when building or showing the message threw; the message may then
  // be empty.
  std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace kestrum
