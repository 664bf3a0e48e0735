// The shell's "Open" on Qt: the URLs the desktop is asked to open.
#include "ui/toolkit/native_qt.h"

#include <QDesktopServices>
#include <QDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/dir.h"
#include "ui/version.h"
#include "ui_driver.h"

namespace kestrum {
namespace {

// Stands in for the desktop while registered for a scheme: keeps the URLs it is asked to open.
class TUrlRecorder : public QObject {
  Q_OBJECT

 public:
  // Registers the Open slot as the handler for this scheme, so QDesktopServices::openUrl on such
  // URLs calls Open instead of the desktop; the destructor unregisters it again.
  explicit TUrlRecorder(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "Open");
  }
  ~TUrlRecorder() override { QDesktopServices::unsetUrlHandler(scheme_); }
  QList<QUrl> urls;

 public slots:
  // The name must match the string given to setUrlHandler, or no call reaches this slot.
  void Open(const QUrl& url) { urls.push_back(url); }

 private:
  QString scheme_;
};

TEST(ShellQt, DoubleClickAsksTheDesktopToOpenTheOutputFile) {
  const test::TIsolatedSettings settings;
  test::TTempDir out;
  TFormDir f;
  f.Window.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(ui::qt::WidgetOf(f.Window)));
  QWidget* edit = ui::qt::WidgetOf(f.EditOutput);
  TUrlRecorder files("file");
  f.EditOutput.SetText(out / "list.csv");
  QTest::mouseDClick(edit, Qt::LeftButton);
  f.EditOutput.SetText("relative.csv");
  QTest::mouseDClick(edit, Qt::LeftButton);
  f.EditOutput.SetText("");
  QTest::mouseDClick(edit, Qt::LeftButton);
  // A name that is no text keeps its byte, percent-encoded.
  f.EditOutput.SetText(out / "o\xfe 表.csv");
  QTest::mouseDClick(edit, Qt::LeftButton);
  // There are four double-clicks but three URLs, because the empty text asks for nothing; the
  // non-text name comes third.
  ASSERT_EQ(files.urls.size(), 3);
  EXPECT_EQ(files.urls[0], QUrl::fromLocalFile(QString::fromStdString(out / "list.csv")));
  // A relative name is resolved against the test's current directory.
  EXPECT_EQ(files.urls[1], QUrl::fromLocalFile(QDir::current().absoluteFilePath("relative.csv")));
  EXPECT_EQ(files.urls[2].toEncoded(), QByteArray::fromStdString("file://" + out / "o%FE%20%E8%A1%A8.csv"));
}

TEST(ShellQt, LogoOpensTheMakersAddressEachTimeAndTheBoxStays) {
  TUrlRecorder browser(QStringLiteral("https"));
  TDlgVersion dlg;
  bool stayed = false;
  test::WhenModal([&](test::TModal&) {
    QWidget* logo = ui::qt::WidgetOf(dlg.Image1);
    // A right-click must open nothing; the left-click and Click() below each open the address
    // once, hence two equal entries.
    QTest::mouseClick(logo, Qt::RightButton, {}, QPoint(100, 59));
    EXPECT_TRUE(browser.urls.isEmpty());
    QTest::mouseClick(logo, Qt::LeftButton, {}, QPoint(100, 59));
    dlg.Image1.Click();
    // This is read inside the modal loop, before Button1 closes the box.
    stayed = dlg.Window.Visible();
    dlg.Button1.Click();
  });
  // ShowModal returns only after the callback's Button1 click ends the modal loop.
  dlg.Window.ShowModal();
  EXPECT_TRUE(stayed);
  const QUrl maker(QStringLiteral("https://www.halvorwick.example/"));
  EXPECT_EQ(browser.urls, (QList<QUrl>{maker, maker}));
}

}  // namespace
}  // namespace kestrum

#include "shell_qt_test.moc"
