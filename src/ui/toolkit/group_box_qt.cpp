#include <QGroupBox>
#include <QPainter>
#include <QProxyStyle>
#include <QRegion>
#include <QStyleOptionGroupBox>
#include <qdrawutil.h>

#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {
namespace {

// Group boxes with their caption on the frame's top line, which runs at half
// the caption's height: the boxes inside are laid out for that, the first
// one just below the caption. (Styles differ: some put the caption above the
// frame, whose line then runs through the first box.) The frame is an etched
// line that stops on both sides of the caption.
class TGroupBoxStyle : public QProxyStyle {
 public:
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || box == nullptr) return QProxyStyle::subControlRect(control, option, part, widget);
    const QRect caption = Caption(*box);
    const QRect frame = box->rect.adjusted(0, caption.height() / 2, 0, 0);
    switch (part) {
      case SC_GroupBoxLabel:
        return caption;
      case SC_GroupBoxFrame:
        return frame;
      case SC_GroupBoxContents:
        return QRect(QPoint(frame.left() + kLine, caption.bottom() + 1),
                     QPoint(frame.right() - kLine, frame.bottom() - kLine));
      default:
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || box == nullptr) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
    const bool titled = box->subControls.testFlag(SC_GroupBoxLabel) && !box->text.isEmpty();
    if (box->subControls.testFlag(SC_GroupBoxFrame)) {
      painter->save();
      if (titled) painter->setClipRegion(QRegion(box->rect).subtracted(caption));
      qDrawShadeRect(painter, subControlRect(control, option, SC_GroupBoxFrame, widget), box->palette, true, 1, 0);
      painter->restore();
    }
    if (titled) {
      drawItemText(painter, caption, Qt::AlignCenter | Qt::TextHideMnemonic, box->palette,
                   box->state.testFlag(State_Enabled), box->text, QPalette::WindowText);
    }
  }

 private:
  static constexpr int kLine = 2;     // the etched line: a dark and a light one
  static constexpr int kIndent = 8;   // from the frame's left edge to the caption
  static constexpr int kPadding = 2;  // between the line's ends and the caption's text

  static QRect Caption(const QStyleOptionGroupBox& box) {
    const int width = box.text.isEmpty() ? 0 : box.fontMetrics.horizontalAdvance(box.text) + 2 * kPadding;
    const QRect caption(box.rect.left() + kIndent, box.rect.top(), width, box.fontMetrics.height());
    return visualRect(box.direction, box.rect, caption);
  }
};

QGroupBox* Group(const TControl& control) { return static_cast<QGroupBox*>(qt::WidgetOf(control)); }

}  // namespace

TGroupBox::TGroupBox(TContainer& parent, const char* name, const std::string& caption, TRect bounds)
    : TControl(qt::NativeOf(qt::Place(new QGroupBox(qt::Text(caption), qt::ParentOf(parent)), name, bounds))) {
  static TGroupBoxStyle* const style = new TGroupBoxStyle;
  Group(*this)->setStyle(style);
}

std::string TGroupBox::Caption() const { return qt::Bytes(Group(*this)->title()); }

}  // namespace kestrum::ui
