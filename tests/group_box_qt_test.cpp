// Group boxes on Qt: the caption on the frame's top line, drawn so.
#include "ui/toolkit/native_qt.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/dir.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

// The options a group box paints itself with.
class TGroupBoxOptions : public QGroupBox {
 public:
  static QStyleOptionGroupBox Of(const QGroupBox& box) {
    QStyleOptionGroupBox option;
    (box.*&TGroupBoxOptions::initStyleOption)(&option);
    return option;
  }
};

// The first row from the top whose pixel in column `x` is not `background`, or -1.
int FirstPaintedRow(const QImage& image, int x, QColor background) {
  for (int y = 0; y < image.height(); ++y) {
    if (image.pixelColor(x, y) != background) return y;
  }
  return -1;
}

TEST(GroupBoxQt, CaptionsSitOnTheFrameLineAboveTheirBoxes) {
  const test::TIsolatedSettings settings;
  TFormDir f;
  f.Window.Show();
  const std::pair<const ui::TGroupBox*, const ui::TCheckBox*> groups[] = {{&f.GroupBox1, &f.ChbHide},
                                                                          {&f.GroupBox2, &f.ChbTime}};
  for (const auto& pair : groups) {
    // Named, not bound: clang 14 refuses a lambda capture of a structured binding.
    auto* const group = static_cast<QGroupBox*>(ui::qt::WidgetOf(*pair.first));
    const QWidget* const first = ui::qt::WidgetOf(*pair.second);
    SCOPED_TRACE(group->objectName().toStdString());
    const QStyleOptionGroupBox option = TGroupBoxOptions::Of(*group);
    const auto rect = [&](QStyle::SubControl part) {
      return group->style()->subControlRect(QStyle::CC_GroupBox, &option, part, group);
    };
    const QRect caption = rect(QStyle::SC_GroupBoxLabel);
    const QRect frame = rect(QStyle::SC_GroupBoxFrame);
    const QRect contents = rect(QStyle::SC_GroupBoxContents);
    // The caption at the top, room for its text; the frame's top line
    // through the caption's middle.
    const QFontMetrics metrics = group->fontMetrics();
    EXPECT_EQ(caption.top(), 0);
    EXPECT_GE(caption.height(), metrics.height());
    EXPECT_GE(caption.width(), metrics.horizontalAdvance(group->title()));
    EXPECT_GT(caption.left(), 0);
    EXPECT_EQ(frame, group->rect().adjusted(0, caption.height() / 2, 0, 0));
    // Every box below the caption and inside the frame.
    EXPECT_GT(first->y(), caption.bottom());
    for (const QWidget* box : group->findChildren<QCheckBox*>()) {
      EXPECT_TRUE(contents.contains(box->geometry())) << box->objectName().toStdString();
    }
    // Painted so: left of the caption the first line drawn is the frame's,
    // and it stops before the caption.
    const QImage image = group->grab().toImage();
    const QColor background = group->palette().color(QPalette::Window);
    EXPECT_EQ(FirstPaintedRow(image, caption.left() / 2, background), frame.top());
    EXPECT_EQ(image.pixelColor(caption.left(), frame.top()), background);
    EXPECT_LT(frame.top() + 2, first->y());
  }
}

}  // namespace
}  // namespace kestrum
