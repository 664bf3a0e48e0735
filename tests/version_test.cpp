#include "ui/version.h"

#include <functional>

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include "ui/font.h"

namespace kestrum {
namespace {

// Runs the box modally; answer runs once it is up. A watchdog ends a run that
// the answer failed to close, so a failing test cannot hang.
int ExecAnswering(TDlgVersion& dlg, const std::function<void()>& answer) {
  QTimer::singleShot(0, &dlg, answer);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, &dlg, [&dlg] {
    ADD_FAILURE() << "the box was still open";
    dlg.done(-1);
  });
  watchdog.start(5000);
  return dlg.exec();
}

// Stands in for the desktop's browser while registered for a scheme.
class TUrlCatcher : public QObject {
  Q_OBJECT

 public:
  // Registers for scheme until destroyed.
  explicit TUrlCatcher(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "Open");
  }
  ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }

  // The addresses asked for, in order.
  QList<QUrl> opened;

 public slots:
  // Called by QDesktopServices::openUrl in place of the browser.
  void Open(const QUrl& url) { opened.append(url); }

 private:
  QString scheme_;
};

TEST(DlgVersion, Content) {
  QWidget owner;
  TDlgVersion dlg(&owner);
  EXPECT_EQ(dlg.windowTitle(), QStringView(u"\uFF8A\uFF9E\uFF70\uFF7C\uFF9E\uFF6E\uFF9D\u60C5\u5831").toString());
  EXPECT_EQ(dlg.parentWidget(), &owner);

  const Qt::WindowFlags flags = dlg.windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                              Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
    EXPECT_FALSE(flags.testFlag(hint)) << hint;

  EXPECT_EQ(dlg.size(), QSize(200, 181));
  EXPECT_EQ(dlg.minimumSize(), QSize(200, 181));
  EXPECT_EQ(dlg.maximumSize(), QSize(200, 181));
  EXPECT_EQ(dlg.font(), WindowFont());

  struct TControl {
    QWidget* widget;
    QRect geometry;
    QString text;
    bool takesFocus;
  };
  const TControl controls[] = {
      {dlg.Image1, QRect(0, 0, 200, 118), QString(), false},
      {dlg.Label1, QRect(8, 120, 61, 12), QStringLiteral("Version:1.02"), false},
      {dlg.Label2, QRect(16, 136, 178, 12), QStringLiteral("Copyright (C) 2026 Halvorwick"), false},
      {dlg.Button1, QRect(64, 152, 75, 25), QStringLiteral("閉じる"), true},
  };
  for (const TControl& c : controls) {
    SCOPED_TRACE(c.widget->metaObject()->className() + (" " + c.text.toStdString()));
    EXPECT_EQ(c.widget->parentWidget(), &dlg);
    QRect expected = c.geometry;
    if (auto* label = qobject_cast<QLabel*>(c.widget)) {
      // A label is as wide as its text where the font draws it wider than designed.
      expected.setWidth(std::max(expected.width(), QFontMetrics(label->font()).horizontalAdvance(label->text())));
    }
    EXPECT_EQ(c.widget->geometry(), expected);
    EXPECT_EQ(c.widget->font(), WindowFont());
    EXPECT_EQ(c.widget->focusPolicy() != Qt::NoFocus, c.takesFocus);
    if (auto* label = qobject_cast<QLabel*>(c.widget))
      EXPECT_EQ(label->text(), c.text);
    else
      EXPECT_EQ(qobject_cast<QPushButton*>(c.widget)->text(), c.text);
  }

  // Both lines are shown whole in the window font.
  for (const QLabel* label : {dlg.Label1, dlg.Label2}) {
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
  }

  EXPECT_EQ(dlg.Image1->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(dlg.Image1->alignment(), Qt::AlignCenter);
  const QPixmap logo = dlg.Image1->pixmap();
  ASSERT_FALSE(logo.isNull());
  EXPECT_EQ(logo.size(), QSize(200, 118));

  // The white shows between the controls.
  const QImage shot = dlg.grab().toImage();
  for (QPoint spot : {QPoint(150, 125), QPoint(2, 170), QPoint(197, 178)})
    EXPECT_EQ(shot.pixelColor(spot), QColor(Qt::white)) << spot.x() << "," << spot.y();
}

TEST(DlgVersion, PicturesInResources) {
  struct TPicture {
    const char* path;
    QSize size;
  };
  for (const TPicture& p : {TPicture{":/halvorwick-logo.jpg", {200, 118}}, TPicture{":/kestrum-16.png", {16, 16}},
                            TPicture{":/kestrum-32.png", {32, 32}}}) {
    const QImage image(QString::fromLatin1(p.path));
    EXPECT_FALSE(image.isNull()) << p.path;
    EXPECT_EQ(image.size(), p.size) << p.path;
  }
}

// Waits until the box is the active window; then the keyboard reaches the widget with the focus.
QWidget* FocusOnceActive(TDlgVersion& dlg) {
  EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
  return QApplication::focusWidget();
}

TEST(DlgVersion, Button1ClosesWithResultOne) {
  struct TWay {
    Qt::Key key;  // Qt::Key_unknown: a mouse click
    const char* name;
  };
  const TWay ways[] = {{Qt::Key_unknown, "click"}, {Qt::Key_Return, "Return"}, {Qt::Key_Enter, "Enter"},
                       {Qt::Key_Space, "Space"}};
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.name);
    const Qt::Key key = way.key;
    QWidget owner;
    TDlgVersion dlg(&owner);
    const int result = ExecAnswering(dlg, [&] {
      QWidget* focus = FocusOnceActive(dlg);
      ASSERT_EQ(focus, dlg.Button1);
      if (key == Qt::Key_unknown)
        QTest::mouseClick(dlg.Button1, Qt::LeftButton);
      else
        QTest::keyClick(focus, key);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
  }
}

TEST(DlgVersion, EscapeAndCloseRequestLeaveItOpen) {
  TDlgVersion dlg;
  bool openAfterEscape = false, openAfterClose = false;
  const int result = ExecAnswering(dlg, [&] {
    QWidget* focus = FocusOnceActive(dlg);
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Escape);
    openAfterEscape = dlg.isVisible();
    // As the window manager asks: through the window, not the widget.
    dlg.windowHandle()->close();
    QCoreApplication::processEvents();
    openAfterClose = dlg.isVisible();
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
  });
  EXPECT_TRUE(openAfterEscape);
  EXPECT_TRUE(openAfterClose);
  EXPECT_EQ(result, 1);
}

TEST(DlgVersion, FirstAtItsPlaceThenWhereItWasLeft) {
  // A shown owner elsewhere: a dialog without a place of its own would be centred over it.
  QWidget owner;
  owner.setGeometry(20, 30, 320, 240);
  owner.show();
  TDlgVersion dlg(&owner);
  QPoint first, second;
  ExecAnswering(dlg, [&] {
    first = dlg.frameGeometry().topLeft();
    EXPECT_EQ(dlg.pos(), first);
    dlg.move(300, 260);
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
  });
  ExecAnswering(dlg, [&] {
    second = dlg.frameGeometry().topLeft();
    EXPECT_EQ(FocusOnceActive(dlg), dlg.Button1);
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
  });
  EXPECT_EQ(first, QPoint(412, 191));
  EXPECT_EQ(second, QPoint(300, 260));
}

TEST(DlgVersion, Image1OpensTheMakersAddressAndStays) {
  TUrlCatcher browser(QStringLiteral("https"));
  TDlgVersion dlg;
  bool stayed = false;
  ExecAnswering(dlg, [&] {
    QTest::mouseClick(dlg.Image1, Qt::RightButton, {}, QPoint(100, 59));
    EXPECT_TRUE(browser.opened.isEmpty());
    QTest::mouseClick(dlg.Image1, Qt::LeftButton, {}, QPoint(100, 59));
    stayed = dlg.isVisible();
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.halvorwick.example/"))});
}

}  // namespace
}  // namespace kestrum

#include "version_test.moc"
