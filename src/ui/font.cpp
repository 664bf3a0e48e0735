/*
 * Builds the font shared by every window: 12 pixels, from the first installed family listed, else
 * a sans-serif.
 */
#include "ui/font.h"

#include <QStringList>

namespace kestrum {

QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
  font.setPixelSize(12);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace kestrum
