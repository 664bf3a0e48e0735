// Answering modal windows in the tests of the Qt backend.
#pragma once

#include <functional>

#include <QWidget>

namespace kestrum::test {

// Once a modal window is open (polled from the event loop, for up to five
// seconds), calls `answer` with it; `answer` must close it. Arm before the
// call that opens the window.
void WhenModal(std::function<void(QWidget*)> answer);

}  // namespace kestrum::test
