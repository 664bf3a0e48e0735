/*
 * Backs TLabel with a STATIC window that neither wraps nor treats & as a mnemonic, widened once at
 * construction to its caption as the program font measures it.
 */
#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {
namespace {

// Widens the label to its text where the font draws it wider than designed.
void FitToText(HWND label, const std::string& text) {
  HDC dc = GetDC(label);
  // The program font is selected so that the measurement uses it; the old object is put back
  // before the DC is released.
  const HGDIOBJ old = SelectObject(dc, win32::WindowFont());
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  RECT r{};
  GetClientRect(label, &r);
  // Only the width grows, e.g. text 80 pixels wide in a 60-pixel client becomes 80, while the
  // height stays the client height.
  if (size.cx > r.right) SetWindowPos(label, nullptr, 0, 0, size.cx, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

TLabel::TLabel(TContainer& parent, const char* name, const std::string& caption, TRect bounds)
    : TControl(win32::CreateChild(parent, "STATIC", name, caption, SS_LEFTNOWORDWRAP | SS_NOPREFIX, bounds)) {
  FitToText(native_->Handle, caption);
}

std::string TLabel::Caption() const { return win32::WindowText(native_->Handle); }

}  // namespace kestrum::ui
