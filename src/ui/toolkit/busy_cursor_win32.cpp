#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {
namespace {

// How many TBusyCursor live; the windows show the busy cursor while any does.
int busy_count = 0;

}  // namespace

TBusyCursor::TBusyCursor() {
  ++busy_count;
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

TBusyCursor::~TBusyCursor() {
  if (--busy_count == 0) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

bool TBusyCursor::Shown() { return busy_count > 0; }

}  // namespace kestrum::ui
