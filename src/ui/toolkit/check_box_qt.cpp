#include <QCheckBox>
#include <QProxyStyle>

#include "ui/guard.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {
namespace {

// The toolkit's usual gap between box and caption would cut the longest
// captions in the widths the windows give their boxes (97 pixels for most of
// the main window's, 137 for ChbDirOn).
class TCheckBoxStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_CheckBoxLabelSpacing) return 3;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

QCheckBox* Box(const TControl& control) { return static_cast<QCheckBox*>(qt::WidgetOf(control)); }

}  // namespace

TCheckBox::TCheckBox(TContainer& parent, const char* name, const std::string& caption, TRect bounds, bool checked)
    : TControl(qt::NativeOf(qt::Place(new QCheckBox(qt::Text(caption), qt::ParentOf(parent)), name, bounds))) {
  static TCheckBoxStyle* const style = new TCheckBoxStyle;
  QCheckBox* box = Box(*this);
  box->setStyle(style);
  box->setChecked(checked);
  QObject::connect(box, &QCheckBox::toggled, box, [this] {
    if (OnClick) Guarded(OnClick);
  });
}

std::string TCheckBox::Caption() const { return qt::Bytes(Box(*this)->text()); }
bool TCheckBox::Checked() const { return Box(*this)->isChecked(); }
void TCheckBox::SetChecked(bool checked) { Box(*this)->setChecked(checked); }
void TCheckBox::Click() { Box(*this)->click(); }

}  // namespace kestrum::ui
