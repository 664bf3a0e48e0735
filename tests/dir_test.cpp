#include "ui/dir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <sys/resource.h>

#include <ostream>

#include <gtest/gtest.h>

#include "qt_support.h"
#include "test_support.h"
#include "ui/path_text.h"

// Rectangles as (left, top) width x height in failure messages.
static void PrintTo(const QRect& rect, std::ostream* out) {
  *out << '(' << rect.left() << ", " << rect.top() << ") " << rect.width() << 'x' << rect.height();
}

namespace kestrum {
namespace {

using test::TTempDir;
using test::WhenModal;

// Receives the URLs that the desktop is asked to open.
class TUrlRecorder : public QObject {
  Q_OBJECT

 public:
  explicit TUrlRecorder(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "Open");
  }
  ~TUrlRecorder() override { QDesktopServices::unsetUrlHandler(scheme_); }
  QList<QUrl> urls;

 public slots:
  void Open(const QUrl& url) { urls.push_back(url); }

 private:
  QString scheme_;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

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

// The store of the settings in a folder of the test's own.
class TIsolatedSettings {
 public:
  TIsolatedSettings() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(config_.prefix()));
  }
  const TTempDir& config() const { return config_; }
  std::string file() const { return test::SettingsFile(config_); }
  void Store(std::string_view text) const { test::StoreSettings(config_, text); }

 private:
  TTempDir config_;
};

class FormDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TFormDir>();
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  // Sets the two paths to a small tree and an output file of the test's own.
  void UseTree() {
    test::WriteFile(tree_ / "file.txt", "12345");
    test::MakeDir(tree_ / "sub");
    test::WriteFile(tree_ / "sub/inner", "");
    form_->EditDir->setText(Q(tree_.prefix()));
    form_->EditOutput->setText(Q(csv_));
  }

  std::vector<std::string> OutputLines() const {
    std::vector<std::string> lines = test::Lines(test::ReadFile(csv_));
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  TIsolatedSettings settings_;
  std::unique_ptr<TFormDir> form_;
  TTempDir tree_;
  TTempDir out_;
  const std::string csv_ = out_ / "list.csv";
};

TEST_F(FormDirTest, LayoutOfTheWindow) {
  TFormDir& f = *form_;
  EXPECT_EQ(f.windowTitle(), "Kestrum");
  EXPECT_EQ(f.centralWidget()->size(), QSize(330, 280));
  EXPECT_EQ(f.minimumSize(), f.maximumSize());
  const Qt::WindowFlags flags = f.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint));
  for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowSystemMenuHint}) {
    EXPECT_FALSE(flags.testFlag(button)) << button;
  }
  ASSERT_EQ(f.MainMenu1->actions().size(), 1);
  EXPECT_EQ(f.MainMenu1->actions().front(), f.About1);
  EXPECT_EQ(f.About1->text(), "ﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(f.About1->menu(), nullptr);

  struct TControl {
    QWidget* widget;
    const char* name;
    const char* kind;
    QWidget* parent;
    QString caption;
    QRect geometry;
  };
  QWidget* client = f.centralWidget();
  const QString home = QDir::homePath();
  const TControl controls[] = {
      {f.Label1, "Label1", "QLabel", client, "検索ディレクトリ： 例） /usr/share/", {8, 0, 187, 12}},
      {f.EditDir, "EditDir", "QLineEdit", client, home + "/", {16, 16, 225, 20}},
      {f.BtnRefSearch, "BtnRefSearch", "QPushButton", client, "参照..", {240, 16, 81, 25}},
      {f.Label2, "Label2", "QLabel", client, "出力ファイル：", {8, 40, 71, 12}},
      {f.EditOutput, "EditOutput", "QLineEdit", client, home + "/list.csv", {16, 56, 225, 20}},
      {f.BtnRefOutputfile, "BtnRefOutputfile", "QPushButton", client, "参照..", {240, 56, 81, 25}},
      {f.GroupBox1, "GroupBox1", "QGroupBox", client, "検索属性", {8, 80, 161, 113}},
      {f.ChbHide, "ChbHide", "QCheckBox", f.GroupBox1, "隠しファイル", {8, 16, 97, 17}},
      {f.ChbSys, "ChbSys", "QCheckBox", f.GroupBox1, "システム", {8, 40, 97, 17}},
      {f.ChbDir, "ChbDir", "QCheckBox", f.GroupBox1, "ディレクトリ", {8, 64, 97, 17}},
      {f.ChbRead, "ChbRead", "QCheckBox", f.GroupBox1, "Read Only", {8, 88, 97, 17}},
      {f.GroupBox2, "GroupBox2", "QGroupBox", client, "出力項目", {176, 80, 145, 161}},
      {f.ChbTime, "ChbTime", "QCheckBox", f.GroupBox2, "時刻", {8, 16, 97, 17}},
      {f.ChbSize, "ChbSize", "QCheckBox", f.GroupBox2, "サイズ", {8, 40, 97, 17}},
      {f.ChbAttr, "ChbAttr", "QCheckBox", f.GroupBox2, "属性", {8, 64, 97, 17}},
      {f.ChbClass, "ChbClass", "QCheckBox", f.GroupBox2, "ディレクトリ階層", {8, 88, 97, 17}},
      {f.ChbAbs, "ChbAbs", "QCheckBox", f.GroupBox2, "絶対ディレクトリ", {8, 112, 97, 17}},
      {f.ChbAll, "ChbAll", "QCheckBox", f.GroupBox2, "すべて", {8, 136, 97, 17}},
      {f.ChbDirOn, "ChbDirOn", "QCheckBox", client, "ディレクトリ下も検索", {16, 208, 137, 17}},
      {f.BtnOutput, "BtnOutput", "QPushButton", client, "出力", {8, 248, 105, 25}},
      {f.BtnClose, "BtnClose", "QPushButton", client, "閉じる", {240, 248, 81, 25}},
  };
  for (const TControl& c : controls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.widget->objectName(), c.name);
    EXPECT_STREQ(c.widget->metaObject()->className(), c.kind);
    EXPECT_EQ(c.widget->parentWidget(), c.parent);
    EXPECT_EQ(c.widget->geometry(), c.geometry);
    EXPECT_EQ(c.widget->isVisible(), c.widget != f.ChbClass);
    EXPECT_TRUE(c.widget->isEnabled());
    QString caption;
    if (auto* label = qobject_cast<QLabel*>(c.widget)) caption = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) caption = edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) caption = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(c.widget)) caption = group->title();
    EXPECT_EQ(caption, c.caption);
    EXPECT_FALSE(caption.contains('&'));
  }
  const std::pair<QCheckBox*, bool> initial[] = {
      {f.ChbDirOn, false}, {f.ChbHide, true}, {f.ChbSys, true},   {f.ChbDir, false},   {f.ChbRead, true}, {f.ChbTime, true},
      {f.ChbSize, true},   {f.ChbAttr, false}, {f.ChbAll, false}, {f.ChbClass, false}, {f.ChbAbs, false}};
  for (const auto& [box, ticked] : initial) EXPECT_EQ(box->isChecked(), ticked) << box->objectName().toStdString();
  EXPECT_EQ(f.EditOutput->toolTip(), "出力ファイル名を指定します。ﾀﾞﾌﾞﾙｸﾘｯｸでﾌｧｲﾙを開きます。");
  EXPECT_TRUE(f.EditDir->toolTip().isEmpty());
  EXPECT_EQ(f.font().pixelSize(), 12);
  const QString family = QFontInfo(f.ChbHide->font()).family();
  EXPECT_TRUE(family == "ＭＳ Ｐゴシック" || family == "IPAPGothic" || family == "Noto Sans CJK JP") << family.toStdString();
}

TEST_F(FormDirTest, GroupCaptionsSitOnTheFrameLineAboveTheirBoxes) {
  TFormDir& f = *form_;
  const std::pair<QGroupBox*, QCheckBox*> groups[] = {{f.GroupBox1, f.ChbHide}, {f.GroupBox2, f.ChbTime}};
  for (const auto& pair : groups) {
    // Named, not bound: clang 14 refuses a lambda capture of a structured binding.
    QGroupBox* const group = pair.first;
    const QCheckBox* const first = pair.second;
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

TEST_F(FormDirTest, FocusStartsOnOutputAndTabFollowsTheChain) {
  TFormDir& f = *form_;
  EXPECT_EQ(QApplication::focusWidget(), f.BtnOutput);
  const QWidget* chain[] = {f.EditDir, f.BtnRefSearch, f.ChbDirOn, f.ChbHide, f.ChbSys, f.ChbDir, f.ChbRead, f.ChbTime,
                            f.ChbSize, f.ChbAttr, f.ChbAll, f.ChbAbs, f.EditOutput, f.BtnRefOutputfile, f.BtnClose,
                            f.BtnOutput};
  for (const QWidget* next : chain) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
}

TEST_F(FormDirTest, KeysPressOnlyTheFocusedControl) {
  UseTree();
  TFormDir& f = *form_;
  // Enter in an edit box runs nothing.
  f.EditDir->setFocus();
  QTest::keyClick(f.EditDir, Qt::Key_Return);
  EXPECT_FALSE(QFileInfo::exists(Q(csv_)));
  // Escape closes nothing.
  QTest::keyClick(f.EditDir, Qt::Key_Escape);
  EXPECT_TRUE(f.isVisible());
  // Space toggles the focused box.
  f.ChbDir->setFocus();
  QTest::keyClick(f.ChbDir, Qt::Key_Space);
  EXPECT_TRUE(f.ChbDir->isChecked());
  // Enter presses the focused button.
  f.BtnOutput->setFocus();
  f.ChbTime->setChecked(false);
  f.BtnOutput->setFocus();
  QTest::keyClick(f.BtnOutput, Qt::Key_Return);
  EXPECT_EQ(OutputLines(), (std::vector<std::string>{"file.txt,5", "sub,0"}));
}

TEST_F(FormDirTest, AllTicksTheFiveColumnBoxesAndNeverClearsThem) {
  TFormDir& f = *form_;
  QCheckBox* five[] = {f.ChbTime, f.ChbSize, f.ChbAttr, f.ChbClass, f.ChbAbs};
  for (QCheckBox* box : five) box->setChecked(false);
  QTest::mouseClick(f.ChbAll, Qt::LeftButton);
  ASSERT_TRUE(f.ChbAll->isChecked());
  for (QCheckBox* box : five) EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
  QTest::mouseClick(f.ChbAll, Qt::LeftButton);
  EXPECT_FALSE(f.ChbAll->isChecked());
  for (QCheckBox* box : five) EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
  // From code as from the user.
  for (QCheckBox* box : five) box->setChecked(false);
  f.ChbAll->setChecked(true);
  for (QCheckBox* box : five) EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
}

TEST_F(FormDirTest, OutputWritesWhatTheControlsChoose) {
  UseTree();
  TFormDir& f = *form_;
  for (const char* name : {"file.txt", "sub", "sub/inner"}) test::SetMTime(tree_ / name, 0);
  setenv("TZ", "UTC", 1);
  QTest::mouseClick(f.BtnOutput, Qt::LeftButton);
  EXPECT_EQ(OutputLines(), std::vector<std::string>{"file.txt,\"1970/01/01 00:00\",5"});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  f.ChbDir->setChecked(true);
  f.ChbDirOn->setChecked(true);
  f.ChbTime->setChecked(false);
  f.ChbAttr->setChecked(true);
  QTest::mouseClick(f.BtnOutput, Qt::LeftButton);
  EXPECT_EQ(OutputLines(), (std::vector<std::string>{"file.txt,5,", "inner,0,", "sub,0,/Directory"}));

  // After All, clearing the time box still writes every column, with full paths.
  f.ChbAll->setChecked(true);
  f.ChbTime->setChecked(false);
  QTest::mouseClick(f.BtnOutput, Qt::LeftButton);
  const std::string t = ",\"1970/01/01 00:00\",";
  EXPECT_EQ(OutputLines(), (std::vector<std::string>{tree_ / "file.txt" + t + "5,", tree_ / "sub" + t + "0,/Directory",
                                                     tree_ / "sub/inner" + t + "0,"}));
  EXPECT_EQ(f.ListingOptions().Columns, ocAll);
  unsetenv("TZ");
}

TEST_F(FormDirTest, FailedOutputShowsTheErrorBoxAndTheWindowGoesOn) {
  UseTree();
  TFormDir& f = *form_;
  const std::string bad = out_ / "missing/list.csv";
  f.EditOutput->setText(Q(bad));
  QString text;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QAbstractButton*> buttons;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    text = box->text();
    caption = box->windowTitle();
    icon = box->icon();
    buttons = box->buttons();
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    box->button(QMessageBox::Ok)->click();
  });
  QTest::mouseClick(f.BtnOutput, Qt::LeftButton);
  EXPECT_EQ(text, Q("ファイル " + bad + " を作成できません."));
  EXPECT_EQ(caption, "Kestrum");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons.size(), 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The same command works once the path is mended.
  f.EditOutput->setText(Q(csv_));
  QTest::mouseClick(f.BtnOutput, Qt::LeftButton);
  EXPECT_EQ(OutputLines().size(), 1u);
}

TEST_F(FormDirTest, FileSizeLimitShowsTheWriteErrorInTheBox) {
  UseTree();
  TFormDir& f = *form_;
  QString text;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    text = box->text();
    box->button(QMessageBox::Ok)->click();
  });
  rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 20;  // less than the listing
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  QTest::mouseClick(f.BtnOutput, Qt::LeftButton);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(text, "ストリームへの書き込みエラー.");
  EXPECT_EQ(test::ReadFile(csv_).size(), 20u);
}

TEST_F(FormDirTest, SaveDialogStartsFromTheNameConfirmedLast) {
  TFormDir& f = *form_;
  const QString first = Q(out_ / "first");
  QStringList initial;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_EQ(dialog, f.SaveDialog1);
    EXPECT_TRUE(dialog->nameFilters().isEmpty() || dialog->nameFilters() == QStringList{"All Files (*)"});
    EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->selectFile(first);
    static_cast<QDialog*>(dialog)->accept();
  });
  QTest::mouseClick(f.BtnRefOutputfile, Qt::LeftButton);
  EXPECT_EQ(f.EditOutput->text(), first);

  // Edited in between: the dialog still starts from the confirmed name; cancelling changes nothing.
  f.EditOutput->setText("elsewhere.csv");
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    initial = dialog->selectedFiles();
    dialog->reject();
  });
  QTest::mouseClick(f.BtnRefOutputfile, Qt::LeftButton);
  EXPECT_EQ(initial, QStringList{first});
  EXPECT_EQ(f.EditOutput->text(), "elsewhere.csv");
}

TEST_F(FormDirTest, DoubleClickAsksTheDesktopToOpenTheOutputFile) {
  TFormDir& f = *form_;
  TUrlRecorder files("file");
  f.EditOutput->setText(Q(out_ / "list.csv"));
  QTest::mouseDClick(f.EditOutput, Qt::LeftButton);
  f.EditOutput->setText("relative.csv");
  QTest::mouseDClick(f.EditOutput, Qt::LeftButton);
  f.EditOutput->setText("");
  QTest::mouseDClick(f.EditOutput, Qt::LeftButton);
  // A name that is no text keeps its byte, percent-encoded.
  f.EditOutput->setText(PathText(out_ / "o\xfe 表.csv"));
  QTest::mouseDClick(f.EditOutput, Qt::LeftButton);
  ASSERT_EQ(files.urls.size(), 3);
  EXPECT_EQ(files.urls[0], QUrl::fromLocalFile(Q(out_ / "list.csv")));
  EXPECT_EQ(files.urls[1], QUrl::fromLocalFile(QDir::current().absoluteFilePath("relative.csv")));
  EXPECT_EQ(files.urls[2].toEncoded(), QByteArray::fromStdString("file://" + out_ / "o%FE%20%E8%A1%A8.csv"));
}

TEST_F(FormDirTest, FolderPickerResultEndsInOneSeparator) {
  TFormDir& f = *form_;
  test::MakeDir(tree_ / "picked");
  test::MakeDir(tree_ / "start");
  const QString start = Q(tree_ / "start/");
  struct TCase {
    QString chosen;  // empty: cancel
    QString dir_after;
  };
  const TCase cases[] = {
      {Q(tree_ / "picked"), Q(tree_ / "picked/")},
      {"/", "/"},
      {"", start},
  };
  for (const TCase& c : cases) {
    f.EditDir->setText(start);
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), "フォルダを選んで下さい");
      EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
      EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
      // It opens at its own place, not at the folder EditDir names.
      EXPECT_NE(QDir(dialog->directory()).absolutePath(), QDir(start).absolutePath());
      if (c.chosen.isEmpty()) {
        dialog->reject();
      } else {
        dialog->selectFile(c.chosen);
        static_cast<QDialog*>(dialog)->accept();
      }
    });
    QTest::mouseClick(f.BtnRefSearch, Qt::LeftButton);
    EXPECT_EQ(f.EditDir->text(), c.dir_after);
  }
}

TEST_F(FormDirTest, FolderPickerKeepsTheBytesOfANameThatIsNoText) {
  TFormDir& f = *form_;
  const std::string odd = tree_ / "d\xff";
  test::MakeDir(odd);
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // The chooser names the folder as the toolkit decodes it, with a replacement mark.
    dialog->setDirectory(Q(tree_.prefix()));
    dialog->selectFile(QFile::decodeName("d\xff"));
    static_cast<QDialog*>(dialog)->accept();
  });
  QTest::mouseClick(f.BtnRefSearch, Qt::LeftButton);
  EXPECT_EQ(f.ListingOptions().RootPrefix, odd + "/");
  EXPECT_EQ(f.EditDir->text(), PathText(odd + "/"));
}

TEST_F(FormDirTest, AboutShowsTheBoxModally) {
  TFormDir& f = *form_;
  QDialog box(&f);
  f.SetAboutBox(&box);
  bool shown = false;
  WhenModal([&](QWidget* modal) {
    shown = modal == &box;
    box.accept();
  });
  f.About1->trigger();
  EXPECT_TRUE(shown);
}


// The creation step: the stored settings and the program's arguments. The
// window is shown after it, as start-up does.
class FormCreateTest : public ::testing::Test {
 protected:
  void SetUp() override { form_ = std::make_unique<TFormDir>(); }

  // Runs the creation step with `arguments`; the message of its failure, or empty.
  std::string Create(const QStringList& arguments = {}) {
    try {
      form_->FormCreate(arguments);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  void Show() {
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  // The ticked boxes, by name, in the order of the stored values.
  std::vector<std::string> Ticked() const {
    std::vector<std::string> names;
    for (QCheckBox* box : {f().ChbHide, f().ChbSys, f().ChbDir, f().ChbRead, f().ChbTime, f().ChbSize, f().ChbAttr,
                           f().ChbClass, f().ChbAbs, f().ChbAll, f().ChbDirOn}) {
      if (box->isChecked()) names.push_back(box->objectName().toStdString());
    }
    return names;
  }

  // Answers the next error box with OK and keeps its text.
  void AnswerErrorBox() {
    error_text_.clear();
    WhenModal([this](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      error_text_ = box->text();
      box->button(QMessageBox::Ok)->click();
    });
  }

  TFormDir& f() const { return *form_; }

  TIsolatedSettings settings_;
  std::unique_ptr<TFormDir> form_;
  QString error_text_;
  const QString home_ = QDir::homePath();
  const std::vector<std::string> initial_ticks_ = {"ChbHide", "ChbSys", "ChbRead", "ChbTime", "ChbSize"};
};

TEST_F(FormCreateTest, FirstStartTakesTheDefaultsAndCloseStoresEveryValue) {
  EXPECT_EQ(Create(), "");
  EXPECT_EQ(f().pos(), QPoint(192, 107));
  EXPECT_EQ(Ticked(), initial_ticks_);
  EXPECT_EQ(f().EditDir->text(), home_ + "/");
  EXPECT_EQ(f().EditOutput->text(), home_ + "/list.csv");
  EXPECT_FALSE(f().BatchMode());
  EXPECT_FALSE(f().Timer1->isActive());
  Show();
  EXPECT_EQ(f().pos(), QPoint(192, 107));

  f().ChbDir->setChecked(true);
  QTest::mouseClick(f().BtnClose, Qt::LeftButton);
  EXPECT_FALSE(f().isVisible());
  EXPECT_EQ(test::ReadFile(settings_.file()),
            "[Display]\nLeft=192\nTop=107\n\n"
            "[Input]\nFile=" + home_.toStdString() + "/\n\n"
            "[Option]\nSubfolder=0\n\n"
            "[Output]\nAbs=0\nAll=0\nAttr=0\nDir=0\nFile=" + home_.toStdString() + "/list.csv\nSize=1\nTime=1\n\n"
            "[Search]\nDir=1\nHide=1\nReadonly=1\nSystem=1\n");
}

TEST_F(FormCreateTest, StoredValuesReachTheControlsInTableOrder) {
  settings_.Store(
      "[Display]\nTop=-20\nLeft=-5\n"
      "[Search]\nHide=0\nSystem=2\nDir=-1\nReadonly=word\n"
      "[Output]\nTime=0\nSize=0\nAbs=0\nAll=1\nFile=\n"
      "[Option]\nSubfolder=1\n"
      "[Input]\nFile=\"/data/a, \\\"b\\\" 日本/\"\n");
  EXPECT_EQ(Create(), "");
  // Moved there without any check against the screen. (Once shown, the
  // offscreen platform nudges a window whose frame is off its screen.)
  EXPECT_EQ(f().pos(), QPoint(-5, -20));
  Show();
  // "All" comes after the five column boxes, so it ticks them whatever they stored.
  EXPECT_EQ(Ticked(), (std::vector<std::string>{"ChbSys", "ChbDir", "ChbRead", "ChbTime", "ChbSize", "ChbAttr",
                                                "ChbClass", "ChbAbs", "ChbAll", "ChbDirOn"}));
  EXPECT_EQ(f().EditDir->text(), "/data/a, \"b\" 日本/");
  EXPECT_EQ(f().EditOutput->text(), "");

  // Close stores what the window shows, the paths unchanged.
  QTest::mouseClick(f().BtnClose, Qt::LeftButton);
  TSavedSettings stored;
  ReadSavedSettings(stored);
  EXPECT_EQ(QPoint(stored.DisplayLeft, stored.DisplayTop), f().pos());
  EXPECT_TRUE(stored.OutputTime);
  EXPECT_EQ(stored.InputFile, PathBytes(f().EditDir->text()));
  EXPECT_EQ(stored.OutputFile, "");
}

TEST_F(FormCreateTest, ArgumentsReplaceThePathsAndTwoArmTheBatch) {
  settings_.Store("[Input]\nFile=/stored/\n[Output]\nFile=/stored.csv\n");
  EXPECT_EQ(Create({"/one/"}), "");
  EXPECT_EQ(f().EditDir->text(), "/one/");
  EXPECT_EQ(f().EditOutput->text(), "/stored.csv");
  EXPECT_FALSE(f().BatchMode());
  EXPECT_FALSE(f().Timer1->isActive());
  // Close stores the argument as the directory.
  Show();
  QTest::mouseClick(f().BtnClose, Qt::LeftButton);
  TSavedSettings stored;
  ReadSavedSettings(stored);
  EXPECT_EQ(stored.InputFile, "/one/");

  TFormDir batch;
  batch.FormCreate({"/two/", "/two.csv", "ignored"});
  EXPECT_EQ(batch.EditDir->text(), "/two/");
  EXPECT_EQ(batch.EditOutput->text(), "/two.csv");
  EXPECT_TRUE(batch.BatchMode());
  EXPECT_TRUE(batch.Timer1->isActive());
  EXPECT_TRUE(batch.Timer1->isSingleShot());
  EXPECT_EQ(batch.Timer1->interval(), 500);
}

TEST_F(FormCreateTest, PathBytesSurviveTheBoxesTheListingAndTheStore) {
  TTempDir tree;
  TTempDir out;
  const std::string dir = tree / "d\xff/";
  const std::string csv = out / "o\xfe.csv";
  test::MakeDir(dir);
  test::WriteFile(dir + "inner.txt", "");
  // As the store writes paths that are no text: the toolkit's byte array.
  const std::string stored = "[Input]\nFile=@ByteArray(" + tree.prefix() + "d\\xff/)\n\n[Output]\nFile=@ByteArray(" +
                             out.prefix() + "o\\xfe.csv)\nTime=0\nSize=0\n";
  settings_.Store(stored);
  EXPECT_EQ(Create(), "");
  EXPECT_EQ(f().EditDir->text(), PathText(dir));
  EXPECT_TRUE(f().EditDir->text().contains(QChar(0xDCFF)));
  EXPECT_EQ(f().ListingOptions().RootPrefix, dir);
  EXPECT_EQ(f().ListingOptions().OutputPath, csv);
  Show();
  QTest::mouseClick(f().BtnOutput, Qt::LeftButton);
  EXPECT_EQ(test::ReadFile(csv), "inner.txt\r\n");
  QTest::mouseClick(f().BtnClose, Qt::LeftButton);
  const std::string file = test::ReadFile(settings_.file());
  EXPECT_NE(file.find("[Input]\nFile=@ByteArray(" + tree.prefix() + "d\\xff/)\n"), std::string::npos) << file;
  EXPECT_NE(file.find("File=@ByteArray(" + out.prefix() + "o\\xfe.csv)\n"), std::string::npos) << file;

  // Arguments of the same bytes reach the listing as they are.
  TFormDir batch;
  batch.FormCreate({PathText(dir), PathText(csv)});
  EXPECT_EQ(batch.ListingOptions().RootPrefix, dir);
  EXPECT_EQ(batch.ListingOptions().OutputPath, csv);
}

TEST_F(FormCreateTest, FailedLoadLeavesTheArgumentsUnapplied) {
  struct TCase {
    const char* stored;
    const char* failure;
    QPoint position;  // the designed one until the position is read
    std::vector<std::string> ticked;
  };
  const TCase cases[] = {
      {"[Display]\nTop=1, 2\n", "'Top' のデータ型が不正です", {192, 106}, initial_ticks_},
      {"[Display]\nTop=-20\nLeft=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n", "'Left' のデータ型が不正です", {192, -20},
       initial_ticks_},
      {"[Search]\nHide=0\n[Output]\nFile=x, y.csv\n", "'File' のデータ型が不正です", {192, 107},
       {"ChbSys", "ChbRead", "ChbTime", "ChbSize"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.stored);
    TIsolatedSettings isolated;
    isolated.Store(c.stored);
    form_ = std::make_unique<TFormDir>();
    EXPECT_EQ(Create({"/arg/", "/arg.csv"}), c.failure);
    EXPECT_EQ(f().pos(), c.position);
    EXPECT_EQ(Ticked(), c.ticked);
    EXPECT_EQ(f().EditDir->text(), home_ + "/");
    EXPECT_EQ(f().EditOutput->text(), home_ + "/list.csv");
    EXPECT_FALSE(f().BatchMode());
    EXPECT_FALSE(f().Timer1->isActive());
  }
}

TEST_F(FormCreateTest, CloseThatCannotStoreKeepsTheWindowOpen) {
  // A file where the store's folder belongs.
  test::WriteFile(settings_.config() / "Halvorwick", "");
  EXPECT_EQ(Create(), "");
  Show();
  AnswerErrorBox();
  QTest::mouseClick(f().BtnClose, Qt::LeftButton);
  EXPECT_EQ(error_text_, "キー Display の作成に失敗しました.");
  EXPECT_TRUE(f().isVisible());

  // Once the store can be written, Close saves the whole and closes.
  test::RemoveTree(settings_.config() / "Halvorwick");
  QTest::mouseClick(f().BtnClose, Qt::LeftButton);
  EXPECT_FALSE(f().isVisible());
  EXPECT_NE(test::ReadFile(settings_.file()).find("[Search]\nDir=0\nHide=1\nReadonly=1\nSystem=1\n"), std::string::npos);
}

TEST_F(FormCreateTest, FailedBatchRunShowsTheErrorAndStaysOpen) {
  TTempDir tree;
  const std::string bad = tree / "missing/list.csv";
  EXPECT_EQ(Create({Q(tree.prefix()), Q(bad)}), "");
  Show();
  AnswerErrorBox();
  // The timer fires once, half a second after it was armed.
  QTRY_VERIFY_WITH_TIMEOUT(!error_text_.isEmpty(), 5000);
  EXPECT_EQ(error_text_, Q("ファイル " + bad + " を作成できません."));
  EXPECT_TRUE(f().isVisible());
  EXPECT_TRUE(f().BatchMode());
  EXPECT_FALSE(f().Timer1->isActive());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Nothing was stored.
  EXPECT_FALSE(QFileInfo::exists(Q(settings_.file())));
}

}  // namespace
}  // namespace kestrum

#include "dir_test.moc"
