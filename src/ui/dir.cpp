#include "ui/dir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegion>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QUrl>
#include <qdrawutil.h>

#include <stdexcept>
#include <variant>

#include "listing/run_listing.h"
#include "platform/local_text.h"
#include "settings/batch.h"
#include "ui/folder_picker.h"
#include "ui/font.h"
#include "ui/guard.h"
#include "ui/path_text.h"

namespace kestrum {
namespace {

template <typename T>
T* Make(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height) {
  T* widget = new T(caption, parent);
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(left, top, 225, 20);
  return edit;
}

// Buttons press on Enter only while they have the focus; none is a default.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int top, int width) {
  QPushButton* button = Make<QPushButton>(parent, name, caption, left, top, width, 25);
  button->setAutoDefault(true);
  return button;
}

// The check boxes are 97 pixels wide: the toolkit's usual gap between box and
// caption would cut the longest captions.
class TCheckBoxStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_CheckBoxLabelSpacing) return 3;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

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

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                     int height) {
  static TGroupBoxStyle* const style = new TGroupBoxStyle;
  QGroupBox* group = Make<QGroupBox>(parent, name, caption, left, top, width, height);
  group->setStyle(style);
  return group;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, int left, int top, bool ticked,
                     int width = 97) {
  static TCheckBoxStyle* const style = new TCheckBoxStyle;
  QCheckBox* box = Make<QCheckBox>(parent, name, caption, left, top, width, 17);
  box->setStyle(style);
  box->setChecked(ticked);
  return box;
}

// Shows the busy cursor until it goes, also when the command fails.
class TBusyCursor {
 public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The file URL of the path `bytes` (relative to the current directory):
// bytes that are no UTF-8 stay percent-encoded, so the URL names that very file.
QUrl FileUrl(const std::string& bytes) {
  QByteArray path(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (!path.startsWith('/')) path.prepend(QFile::encodeName(QDir::currentPath()) + '/');
  QUrl url;
  url.setScheme(QStringLiteral("file"));
  url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
  return url;
}

}  // namespace

TFormDir::TFormDir(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("FormDir"));
  setWindowTitle(QStringLiteral("Kestrum"));
  setFont(WindowFont());

  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  MainMenu1->setNativeMenuBar(false);
  About1 = MainMenu1->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
  About1->setObjectName(QStringLiteral("About1"));
  setMenuBar(MainMenu1);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(330, 280);
  setCentralWidget(client);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  // The initial states are the defaults of the stored settings.
  const TSavedSettings initial = DefaultSettings();
  // Created in the order of the focus chain, so that Tab follows it.
  BtnOutput = MakeButton(client, "BtnOutput", QStringLiteral("出力"), 8, 248, 105);
  EditDir = MakeEdit(client, "EditDir", PathText(initial.InputFile), 16, 16);
  BtnRefSearch = MakeButton(client, "BtnRefSearch", QStringLiteral("参照.."), 240, 16, 81);
  ChbDirOn = MakeCheck(client, "ChbDirOn", QStringLiteral("ディレクトリ下も検索"), 16, 208, initial.OptionSubfolder, 137);
  GroupBox1 = MakeGroup(client, "GroupBox1", QStringLiteral("検索属性"), 8, 80, 161, 113);
  ChbHide = MakeCheck(GroupBox1, "ChbHide", QStringLiteral("隠しファイル"), 8, 16, initial.SearchHide);
  ChbSys = MakeCheck(GroupBox1, "ChbSys", QStringLiteral("システム"), 8, 40, initial.SearchSystem);
  ChbDir = MakeCheck(GroupBox1, "ChbDir", QStringLiteral("ディレクトリ"), 8, 64, initial.SearchDir);
  ChbRead = MakeCheck(GroupBox1, "ChbRead", QStringLiteral("Read Only"), 8, 88, initial.SearchReadonly);
  GroupBox2 = MakeGroup(client, "GroupBox2", QStringLiteral("出力項目"), 176, 80, 145, 161);
  ChbTime = MakeCheck(GroupBox2, "ChbTime", QStringLiteral("時刻"), 8, 16, initial.OutputTime);
  ChbSize = MakeCheck(GroupBox2, "ChbSize", QStringLiteral("サイズ"), 8, 40, initial.OutputSize);
  ChbAttr = MakeCheck(GroupBox2, "ChbAttr", QStringLiteral("属性"), 8, 64, initial.OutputAttr);
  ChbAll = MakeCheck(GroupBox2, "ChbAll", QStringLiteral("すべて"), 8, 136, initial.OutputAll);
  ChbClass = MakeCheck(GroupBox2, "ChbClass", QStringLiteral("ディレクトリ階層"), 8, 88, initial.OutputDir);
  ChbClass->setVisible(false);
  ChbAbs = MakeCheck(GroupBox2, "ChbAbs", QStringLiteral("絶対ディレクトリ"), 8, 112, initial.OutputAbs);
  EditOutput = MakeEdit(client, "EditOutput", PathText(initial.OutputFile), 16, 56);
  EditOutput->setToolTip(QStringLiteral("出力ファイル名を指定します。ﾀﾞﾌﾞﾙｸﾘｯｸでﾌｧｲﾙを開きます。"));
  BtnRefOutputfile = MakeButton(client, "BtnRefOutputfile", QStringLiteral("参照.."), 240, 56, 81);
  BtnClose = MakeButton(client, "BtnClose", QStringLiteral("閉じる"), 240, 248, 81);
  Label1 = Make<QLabel>(client, "Label1", QStringLiteral("検索ディレクトリ： 例） /usr/share/"), 8, 0, 187, 12);
  Label2 = Make<QLabel>(client, "Label2", QStringLiteral("出力ファイル："), 8, 40, 71, 12);
  for (QLabel* label : {Label1, Label2}) FitToText(label);

  const QWidget* chain[] = {BtnOutput, EditDir, BtnRefSearch, ChbDirOn, ChbHide, ChbSys, ChbDir,  ChbRead,
                            ChbTime,   ChbSize, ChbAttr,      ChbAll,   ChbAbs,  EditOutput, BtnRefOutputfile, BtnClose};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    setTabOrder(const_cast<QWidget*>(chain[i]), const_cast<QWidget*>(chain[i + 1]));
  }
  ChbClass->setFocusPolicy(Qt::NoFocus);

  // The window takes its final size before it is placed, so that it is
  // created with that size when first shown. A resize of the created window
  // would make the toolkit put the window's inside, not its frame, at the
  // position; as Close stores the frame's outer corner, the window would then
  // creep up by its title bar at every start.
  ensurePolished();
  layout()->activate();
  move(192, 106);

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(500);
  Timer1->setSingleShot(true);

  // Every handler runs behind the guard, whatever calls it.
  const auto guard = [this](void (TFormDir::*handler)()) {
    return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
  };
  connect(BtnOutput, &QPushButton::clicked, this, guard(&TFormDir::BtnOutputClick));
  connect(ChbAll, &QCheckBox::toggled, this, guard(&TFormDir::ChbAllClick));
  connect(BtnRefSearch, &QPushButton::clicked, this, guard(&TFormDir::BtnRefSearchClick));
  connect(BtnRefOutputfile, &QPushButton::clicked, this, guard(&TFormDir::BtnRefOutputfileClick));
  connect(About1, &QAction::triggered, this, guard(&TFormDir::About1Click));
  connect(BtnClose, &QPushButton::clicked, this, guard(&TFormDir::BtnCloseClick));
  connect(Timer1, &QTimer::timeout, this, guard(&TFormDir::Timer1Timer));
  EditOutput->installEventFilter(this);

  BtnOutput->setFocus();
}

void TFormDir::FormCreate(const QStringList& arguments) {
  LoadSettings();
  if (arguments.size() >= 1) EditDir->setText(arguments[0]);
  if (arguments.size() >= 2) {
    EditOutput->setText(arguments[1]);
    FBatchMode = true;
  }
  if (FBatchMode) {
    Timer1->start();
    if (!Timer1->isActive()) throw std::runtime_error(platform::MessageText("タイマーを取得できません"));
  }
}

std::array<std::pair<bool TSavedSettings::*, QCheckBox*>, 11> TFormDir::FlagBoxes() const {
  using S = TSavedSettings;
  return {{{&S::SearchHide, ChbHide},
           {&S::SearchSystem, ChbSys},
           {&S::SearchDir, ChbDir},
           {&S::SearchReadonly, ChbRead},
           {&S::OutputTime, ChbTime},
           {&S::OutputSize, ChbSize},
           {&S::OutputAttr, ChbAttr},
           {&S::OutputDir, ChbClass},
           {&S::OutputAbs, ChbAbs},
           {&S::OutputAll, ChbAll},
           {&S::OptionSubfolder, ChbDirOn}}};
}

TSavedSettings TFormDir::Settings() const {
  TSavedSettings values;
  values.DisplayTop = pos().y();
  values.DisplayLeft = pos().x();
  for (const auto& [field, box] : FlagBoxes()) values.*field = box->isChecked();
  values.InputFile = PathBytes(EditDir->text());
  values.OutputFile = PathBytes(EditOutput->text());
  return values;
}

void TFormDir::ApplySetting(const TSavedSettings& values, const TSettingRow& row) {
  using S = TSavedSettings;
  if (const auto* flag = std::get_if<bool S::*>(&row.Field)) {
    // A change of ChbAll runs its handler, as a click does.
    for (const auto& [field, box] : FlagBoxes()) {
      if (field == *flag) box->setChecked(values.*field);
    }
  } else if (const auto* path = std::get_if<std::string S::*>(&row.Field)) {
    (*path == &S::InputFile ? EditDir : EditOutput)->setText(PathText(values.**path));
  } else {
    // The outer corner, wherever that is on the screens.
    move(values.DisplayLeft, values.DisplayTop);
  }
}

void TFormDir::LoadSettings() {
  // Each missing value keeps what its control holds now; the position alone
  // has fixed defaults.
  TSavedSettings values = Settings();
  const TSavedSettings defaults;
  values.DisplayTop = defaults.DisplayTop;
  values.DisplayLeft = defaults.DisplayLeft;
  ReadSavedSettings(values, [&](const TSettingRow& row) { ApplySetting(values, row); });
}

void TFormDir::SaveSettings() const { WriteSavedSettings(Settings()); }

TListingOptions TFormDir::ListingOptions() const { return ListingOptionsOf(Settings()); }

void TFormDir::BtnOutputClick() {
  {
    const TBusyCursor busy;
    RunListing(ListingOptions());
  }
  // The unattended run ends here; a failed run never gets this far.
  if (FBatchMode) QCoreApplication::exit(0);
}

void TFormDir::ChbAllClick() {
  if (!ChbAll->isChecked()) return;
  for (QCheckBox* box : {ChbTime, ChbSize, ChbAttr, ChbClass, ChbAbs}) box->setChecked(true);
}

void TFormDir::BtnRefSearchClick() {
  const QString folder = BrowseForFolder(this);
  if (!folder.isEmpty()) EditDir->setText(WithTrailingSeparator(folder));
}

void TFormDir::BtnRefOutputfileClick() {
  // Opens at the name confirmed last in this run, never at EditOutput's.
  SaveDialog1->selectFile(last_saved_name_);
  if (SaveDialog1->exec() != QDialog::Accepted) return;
  const QStringList chosen = SaveDialog1->selectedFiles();
  if (chosen.isEmpty()) return;
  last_saved_name_ = chosen.front();
  EditOutput->setText(QFileInfo(last_saved_name_).absoluteFilePath());
}

void TFormDir::EditOutputDblClick() {
  const std::string path = PathBytes(EditOutput->text());
  // What happens with the file is the desktop's business: the answer is not looked at.
  QDesktopServices::openUrl(path.empty() ? QUrl() : FileUrl(path));
}

void TFormDir::About1Click() {
  if (about_box_ != nullptr) about_box_->exec();
}

void TFormDir::BtnCloseClick() {
  SaveSettings();
  close();
}

void TFormDir::Timer1Timer() {
  Timer1->stop();
  BtnOutputClick();
}

bool TFormDir::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditOutput && event->type() == QEvent::MouseButtonDblClick) Guarded([this] { EditOutputDblClick(); });
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace kestrum
