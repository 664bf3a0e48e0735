// The guard between the toolkit and every handler of the windows.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace kestrum {

// The error display: shows one failure's message and returns when dismissed.
using TShowError = void (*)(std::string_view message);

// Makes `show` the display that guarded failures reach; start-up sets it.
void SetShowError(TShowError show);

// The message of `failure`: its own; "メモリが不足しています" for memory that
// ran out (whose own message means nothing to a user); empty for a failure
// that carries none.
std::string FailureMessage(const std::exception_ptr& failure);

// Hands `failure` to the error display (its FailureMessage). Without a display set, the message goes to
// standard error.
void ShowFailure(const std::exception_ptr& failure) noexcept;

// Runs `handler`. A failure that escapes it goes to the error display, so it
// never unwinds through the toolkit; the handler's remaining steps do not
// run and nothing it did is undone.
template <typename F>
void Guarded(F&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    ShowFailure(std::current_exception());
  }
}

}  // namespace kestrum
