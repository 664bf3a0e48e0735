/*
 * Supplies the Qt backend's window font and widens labels whose text the font draws wider than
 * their set width.
 */
#include "ui/toolkit/font_qt.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

namespace kestrum::ui {

QFont WindowFont() {
  QFont font;
  // Families are tried in the order listed.
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
  font.setPixelSize(12);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

void FitToText(QLabel* label) {
  const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
  // Only widens: a narrower text leaves the width unchanged, and the height always stays.
  if (needed > label->width()) label->resize(needed, label->height());
}

}  // namespace kestrum::ui
