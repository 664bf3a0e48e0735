#include "app/application.h"

#include "app/error_display.h"
#include "ui/guard.h"

namespace kestrum {

// The title comes first, so that every error box has its caption.
TApplication::TApplication(const char* program) : ui::TApplication(program, "Kestrum") { SetShowError(ShowError); }

}  // namespace kestrum
