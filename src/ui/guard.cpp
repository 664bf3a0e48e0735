#include "ui/guard.h"

#include <cstdio>
#include <string>

namespace kestrum {
namespace {

TShowError show_error = nullptr;

}  // namespace

void SetShowError(TShowError show) { show_error = show; }

void ShowFailure(const std::exception_ptr& failure) noexcept {
  std::string message;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  try {
    if (show_error != nullptr) {
      show_error(message);
      return;
    }
  } catch (...) {
    // A display that fails itself leaves only standard error.
  }
  std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace kestrum
