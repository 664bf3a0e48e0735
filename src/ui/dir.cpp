#include "ui/dir.h"

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <variant>

#include "listing/errors.h"
#include "listing/progress_text.h"
#include "listing/run_listing.h"
#include "platform/directory.h"
#include "platform/local_text.h"
#include "settings/batch.h"
#include "ui/folder_picker.h"
#include "ui/version.h"

namespace kestrum {
namespace {

constexpr const char* kCaption = "Kestrum";

// The caption shows a run's count from the second tick of its loop on: half
// a second into the run, then at most four times a second.
constexpr int kTickMs = 250;
constexpr int kQuietTicks = 1;

// The program's own texts in the locale's character set.
std::string T(const char* utf8) { return platform::MessageText(utf8); }

constexpr ui::TRect Edit(int left, int top) { return {left, top, 225, 20}; }
constexpr ui::TRect Button(int left, int top, int width) { return {left, top, width, 25}; }
constexpr ui::TRect Check(int left, int top, int width = 97) { return {left, top, width, 17}; }

// The initial states are the defaults of the stored settings.
const TSavedSettings& Initial() {
  static const TSavedSettings initial = DefaultSettings();
  return initial;
}

// The boxes that the stored flags mirror.
using S = TSavedSettings;
constexpr std::array<std::pair<bool S::*, ui::TCheckBox TFormDir::*>, 11> kFlagBoxes{{
    {&S::SearchHide, &TFormDir::ChbHide},
    {&S::SearchSystem, &TFormDir::ChbSys},
    {&S::SearchDir, &TFormDir::ChbDir},
    {&S::SearchReadonly, &TFormDir::ChbRead},
    {&S::OutputTime, &TFormDir::ChbTime},
    {&S::OutputSize, &TFormDir::ChbSize},
    {&S::OutputAttr, &TFormDir::ChbAttr},
    {&S::OutputDir, &TFormDir::ChbClass},
    {&S::OutputAbs, &TFormDir::ChbAbs},
    {&S::OutputAll, &TFormDir::ChbAll},
    {&S::OptionSubfolder, &TFormDir::ChbDirOn},
}};

// Runs `work` in a thread of its own while `loop` runs on this one, until
// the work has ended; what the work threw, if anything.
std::exception_ptr RunAlongside(ui::TBusyLoop& loop, const std::function<void()>& work) {
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    loop.Quit();
  });
  try {
    loop.Run();
  } catch (...) {
    worker.join();
    throw;
  }
  worker.join();
  return failure;
}

bool IsStop(const std::exception_ptr& failure) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const EStopped&) {
    return true;
  } catch (...) {
  }
  return false;
}

// Set for as long as it lives.
class TFlagSet {
 public:
  explicit TFlagSet(bool& flag) : flag_(flag) { flag_ = true; }
  TFlagSet(const TFlagSet&) = delete;
  TFlagSet& operator=(const TFlagSet&) = delete;
  ~TFlagSet() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

// The window is built at 192, 106, one pixel above the stored position's
// default (TSavedSettings: 192, 107); both are the frame's outer corner.
// FormCreate moves it to the stored position or that default, so 106 stays
// only when loading fails at the first value. Both are kept as they are.
TFormDir::TFormDir()
    : Window(ui::TWindowKind::Main, "FormDir", kCaption, {330, 280}, {192, 106}),
      BtnOutput(Window, "BtnOutput", T("出力"), Button(8, 248, 105)),
      EditDir(Window, "EditDir", Initial().InputFile, Edit(16, 16)),
      BtnRefSearch(Window, "BtnRefSearch", T("参照.."), Button(240, 16, 81)),
      ChbDirOn(Window, "ChbDirOn", T("ディレクトリ下も検索"), Check(16, 208, 137), Initial().OptionSubfolder),
      GroupBox1(Window, "GroupBox1", T("検索属性"), {8, 80, 161, 113}),
      ChbHide(GroupBox1, "ChbHide", T("隠しファイル"), Check(8, 16), Initial().SearchHide),
      ChbSys(GroupBox1, "ChbSys", T("システム"), Check(8, 40), Initial().SearchSystem),
      ChbDir(GroupBox1, "ChbDir", T("ディレクトリ"), Check(8, 64), Initial().SearchDir),
      ChbRead(GroupBox1, "ChbRead", T("Read Only"), Check(8, 88), Initial().SearchReadonly),
      GroupBox2(Window, "GroupBox2", T("出力項目"), {176, 80, 145, 161}),
      ChbTime(GroupBox2, "ChbTime", T("時刻"), Check(8, 16), Initial().OutputTime),
      ChbSize(GroupBox2, "ChbSize", T("サイズ"), Check(8, 40), Initial().OutputSize),
      ChbAttr(GroupBox2, "ChbAttr", T("属性"), Check(8, 64), Initial().OutputAttr),
      ChbAll(GroupBox2, "ChbAll", T("すべて"), Check(8, 136), Initial().OutputAll),
      ChbClass(GroupBox2, "ChbClass", T("ディレクトリ階層"), Check(8, 88), Initial().OutputDir),
      ChbAbs(GroupBox2, "ChbAbs", T("絶対ディレクトリ"), Check(8, 112), Initial().OutputAbs),
      EditOutput(Window, "EditOutput", Initial().OutputFile, Edit(16, 56)),
      BtnRefOutputfile(Window, "BtnRefOutputfile", T("参照.."), Button(240, 56, 81)),
      BtnClose(Window, "BtnClose", T("閉じる"), Button(240, 248, 81)),
      Label1(Window, "Label1", T("検索ディレクトリ： 例） ") + platform::kExampleDirectory, {8, 0, 187, 12}),
      Label2(Window, "Label2", T("出力ファイル："), {8, 40, 71, 12}),
      SaveDialog1(Window, "SaveDialog1"),
      MainMenu1(Window, "MainMenu1"),
      About1(MainMenu1, "About1", T("ﾊﾞｰｼﾞｮﾝ情報")),
      Timer1(Window, "Timer1", 500) {
  ChbClass.SetVisible(false);
  EditOutput.SetHint(T("出力ファイル名を指定します。ﾀﾞﾌﾞﾙｸﾘｯｸでﾌｧｲﾙを開きます。"));

  BtnOutput.OnClick = [this] { BtnOutputClick(); };
  ChbAll.OnClick = [this] { ChbAllClick(); };
  BtnRefSearch.OnClick = [this] { BtnRefSearchClick(); };
  BtnRefOutputfile.OnClick = [this] { BtnRefOutputfileClick(); };
  EditOutput.OnDblClick = [this] { EditOutputDblClick(); };
  About1.OnClick = [this] { About1Click(); };
  BtnClose.OnClick = [this] { BtnCloseClick(); };
  Timer1.OnTimer = [this] { Timer1Timer(); };
}

void TFormDir::FormCreate(const std::vector<std::string>& arguments) {
  // Until it completes, whatever fails on the way (the load too).
  batch_incomplete_ = AsksForUnattendedRun(arguments);
  LoadSettings();
  if (arguments.size() >= 1) EditDir.SetText(arguments[0]);
  if (AsksForUnattendedRun(arguments)) {
    EditOutput.SetText(arguments[1]);
    FBatchMode = true;
  }
  if (FBatchMode && !Timer1.Start()) throw std::runtime_error(T("タイマーを取得できません"));
}

TSavedSettings TFormDir::Settings() const {
  TSavedSettings values;
  if (const std::optional<ui::TPoint> position = Window.Position()) {
    values.DisplayTop = position->Y;
    values.DisplayLeft = position->X;
  }
  for (const auto& [field, box] : kFlagBoxes) values.*field = (this->*box).Checked();
  values.InputFile = EditDir.Text();
  values.OutputFile = EditOutput.Text();
  return values;
}

void TFormDir::ApplySetting(const TSavedSettings& values, const TSettingRow& row) {
  if (const auto* flag = std::get_if<bool S::*>(&row.Field)) {
    // A change of ChbAll runs its handler, as a click does.
    for (const auto& [field, box] : kFlagBoxes) {
      if (field == *flag) (this->*box).SetChecked(values.*field);
    }
  } else if (const auto* path = std::get_if<std::string S::*>(&row.Field)) {
    (*path == &S::InputFile ? EditDir : EditOutput).SetText(values.**path);
  } else {
    // The outer corner, wherever that is on the screens.
    Window.SetPosition({values.DisplayLeft, values.DisplayTop});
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

void TFormDir::SaveSettings() const { WriteSavedSettings(Settings(), Window.Position().has_value()); }

TListingOptions TFormDir::ListingOptions() const { return ListingOptionsOf(Settings()); }

void TFormDir::BtnOutputClick() {
  // One run at a time: only code can press the button during one.
  if (running_) return;
  const TListingOptions options = ListingOptions();
  TListingProgress progress;
  bool close_asked = false;
  std::exception_ptr failure;
  {
    const TFlagSet running(running_);
    const ui::TBusyCursor busy;
    ui::TBusyLoop loop(Window, kTickMs);
    int ticks = 0;
    std::string shown = kCaption;
    loop.OnTick = [&] {
      if (++ticks <= kQuietTicks) return;
      const std::string caption = std::string(kCaption) + " - " + GroupedCount(progress.Entries());
      if (caption == shown) return;
      shown = caption;
      Window.SetCaption(shown);
    };
    loop.OnEscape = [&] { progress.Stop(); };
    loop.OnCloseRequest = [&] {
      progress.Stop();
      close_asked = true;
    };
    failure = RunAlongside(loop, [&] { RunListing(options, TListingTuning{}, &progress); });
    if (shown != kCaption) Window.SetCaption(kCaption);
  }
  // Closed from outside during the run: closed now, as any close from outside, storing nothing.
  if (close_asked) Window.Close();
  if (IsStop(failure)) {
    // Nothing is shown for a stop; the unattended run did not complete.
    if (FBatchMode) ui::EndProgram(1);
    return;
  }
  if (failure) std::rethrow_exception(failure);
  // The unattended run ends here; a failed run never gets this far.
  if (FBatchMode) {
    batch_incomplete_ = false;
    ui::EndProgram(0);
  }
}

void TFormDir::ChbAllClick() {
  if (!ChbAll.Checked()) return;
  for (ui::TCheckBox* box : {&ChbTime, &ChbSize, &ChbAttr, &ChbClass, &ChbAbs}) box->SetChecked(true);
}

void TFormDir::BtnRefSearchClick() {
  const std::string folder = BrowseForFolder(Window);
  if (!folder.empty()) EditDir.SetText(WithTrailingSeparator(folder));
}

void TFormDir::BtnRefOutputfileClick() {
  // Opens at the name confirmed last in this run, never at EditOutput's.
  if (SaveDialog1.Execute()) EditOutput.SetText(SaveDialog1.FileName());
}

void TFormDir::EditOutputDblClick() { ui::ShellOpen(Window, EditOutput.Text()); }

void TFormDir::About1Click() {
  if (about_box_ != nullptr) about_box_->Window.ShowModal();
}

void TFormDir::BtnCloseClick() {
  SaveSettings();
  Window.Close();
}

void TFormDir::Timer1Timer() {
  Timer1.Stop();
  BtnOutputClick();
}

}  // namespace kestrum
