#include "ui/toolkit/native_win32.h"

namespace kestrum::ui::win32 {

// Made once and kept for the life of the process, as every window uses it.
HFONT WindowFont() {
  static const HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                        VARIABLE_PITCH | FF_MODERN, "ＭＳ Ｐゴシック");
  return font;
}

}  // namespace kestrum::ui::win32
