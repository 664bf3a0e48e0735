// The About box.
#pragma once

#include "ui/toolkit.h"

namespace kestrum {

// The maker's web address, opened by a click on the logo.
inline constexpr char kMakerUrl[] = "https://www.halvorwick.example/";

// Shows the version, the maker's logo and notice line. Created once, hidden;
// shown modally on demand and hidden again (not destroyed) by Button1 only,
// keeping its place on the screen.
class TDlgVersion {
 public:
  // Builds the box, hidden, at its first place on the screen; `owner` is the
  // main window, so that the box has no task-bar button of its own.
  explicit TDlgVersion(ui::TWindow* owner = nullptr);
  TDlgVersion(const TDlgVersion&) = delete;
  TDlgVersion& operator=(const TDlgVersion&) = delete;

  // 200 x 181, white, captioned "ﾊﾞｰｼﾞｮﾝ情報".
  ui::TWindow Window;
  // The maker's logo, 200 x 118 at the top; a left click on it opens kMakerUrl.
  ui::TPicture Image1;
  // "閉じる": the only control that takes the focus, and the only way to close the box (result 1).
  ui::TButton Button1;
  // The program's version.
  ui::TLabel Label1;
  // The maker's notice line.
  ui::TLabel Label2;

  // Opens the maker's web address in the desktop's browser; a failure is ignored and the box stays open.
  void Image1Click();
};

}  // namespace kestrum
