// The window tests' driver where the toolkits agree, made of each toolkit's Poll.
#include "ui_driver.h"

#include <utility>

namespace kestrum::test {

void When(std::function<bool()> condition, std::function<void()> action) {
  Poll(
      [condition = std::move(condition), action = std::move(action)] {
        if (!condition()) return false;
        action();
        return true;
      },
      "the condition never held");
}

}  // namespace kestrum::test
