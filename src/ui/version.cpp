/*
 * Builds the About box's controls in the box's own window and wires the logo's click to open the
 * maker's address in the browser.
 */
#include "ui/version.h"

#include "kestrum_version.h"
#include "platform/local_text.h"

namespace kestrum {

// "Version:" KESTRUM_VERSION is joined at compile time, so the macro must expand to a string
// literal, with no space added between them.
TDlgVersion::TDlgVersion(ui::TWindow* owner)
    : Window(ui::TWindowKind::Dialog, "DlgVersion", platform::MessageText("ﾊﾞｰｼﾞｮﾝ情報"), {200, 181}, {412, 191},
             owner),
      Image1(Window, "Image1", "halvorwick-logo.jpg", {0, 0, 200, 118}),
      Button1(Window, "Button1", platform::MessageText("閉じる"), {64, 152, 75, 25}),
      Label1(Window, "Label1", "Version:" KESTRUM_VERSION, {8, 120, 61, 12}),
      Label2(Window, "Label2", "Copyright (C) 2026 Halvorwick", {16, 136, 178, 12}) {
  Window.SetWhiteBackground();
  Image1.SetPointingHand();
  // The lambda keeps `this`, which stays valid because the box cannot be copied.
  Image1.OnClick = [this] { Image1Click(); };
  Button1.SetModalResult(1);
}

void TDlgVersion::Image1Click() { ui::ShellOpen(Window, kMakerUrl); }

}  // namespace kestrum
