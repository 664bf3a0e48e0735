// The About box's behaviour, driven through the control layer: the same
// source runs on every toolkit.
#include "ui/version.h"

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "ui_driver.h"

namespace kestrum {
namespace {

// Shows the box modally; `answer` runs once it is up. A watchdog ends a
// showing that the answer failed to close, so a failing test cannot hang.
int ShowAnswering(TDlgVersion& dlg, const std::function<void()>& answer) {
  test::WhenModal([&](test::TModal& modal) {
    EXPECT_EQ(modal.Name(), "DlgVersion");
    answer();
  });
  ui::TTimer watchdog(dlg.Window, "Watchdog", 5000);
  watchdog.OnTimer = [&dlg] {
    ADD_FAILURE() << "the box was still open";
    dlg.Window.EndModal(-1);
  };
  EXPECT_TRUE(watchdog.Start());
  return dlg.Window.ShowModal();
}

TEST(DlgVersion, Content) {
  ui::TWindow owner(ui::TWindowKind::Main, "Owner", "Owner", {100, 100}, {0, 0});
  TDlgVersion dlg(&owner);
  EXPECT_EQ(dlg.Window.Caption(), "ﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(dlg.Window.ClientSize(), (ui::TSize{200, 181}));
  EXPECT_FALSE(dlg.Window.Visible());

  struct TControl {
    const ui::TControl* control;
    ui::TRect bounds;
    std::string text;
    bool takes_focus;
  };
  const TControl controls[] = {
      {&dlg.Image1, {0, 0, 200, 118}, "", false},
      {&dlg.Label1, {8, 120, 61, 12}, "Version:1.02", false},
      {&dlg.Label2, {16, 136, 178, 12}, "Copyright (C) 2026 Halvorwick", false},
      {&dlg.Button1, {64, 152, 75, 25}, "閉じる", true},
  };
  for (const TControl& c : controls) {
    SCOPED_TRACE(c.text);
    ui::TRect expected = c.bounds;
    if (c.control == &dlg.Label1 || c.control == &dlg.Label2) {
      // A label is as wide as its text where the font draws it wider than designed.
      EXPECT_GE(c.control->Bounds().Width, expected.Width);
      expected.Width = c.control->Bounds().Width;
    }
    EXPECT_EQ(c.control->Bounds(), expected);
    EXPECT_EQ(c.control->TakesFocus(), c.takes_focus);
  }
  EXPECT_EQ(dlg.Label1.Caption(), "Version:1.02");
  EXPECT_EQ(dlg.Label2.Caption(), "Copyright (C) 2026 Halvorwick");
  EXPECT_EQ(dlg.Button1.Caption(), "閉じる");
  EXPECT_TRUE(dlg.Image1.PointingHand());
  EXPECT_EQ(dlg.Image1.PictureSize(), (ui::TSize{200, 118}));
}

TEST(DlgVersion, Button1HasTheFocusAndClosesWithResultOne) {
  TDlgVersion dlg;
  bool focused = false;
  const int result = ShowAnswering(dlg, [&] {
    focused = test::WaitFor([&] { return dlg.Button1.Focused(); });
    dlg.Button1.Click();
  });
  EXPECT_TRUE(focused);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(dlg.Window.Visible());
}

TEST(DlgVersion, FirstAtItsPlaceThenWhereItWasLeft) {
  // A shown owner elsewhere: a dialog without a place of its own would be centred over it.
  ui::TWindow owner(ui::TWindowKind::Main, "Owner", "Owner", {320, 240}, {20, 30});
  owner.Show();
  TDlgVersion dlg(&owner);
  std::optional<ui::TPoint> first, second;
  bool focused_again = false;
  ShowAnswering(dlg, [&] {
    first = dlg.Window.Position();
    dlg.Window.SetPosition({300, 260});
    dlg.Button1.Click();
  });
  ShowAnswering(dlg, [&] {
    second = dlg.Window.Position();
    focused_again = test::WaitFor([&] { return dlg.Button1.Focused(); });
    dlg.Button1.Click();
  });
  EXPECT_EQ(first, (ui::TPoint{412, 191}));
  EXPECT_EQ(second, (ui::TPoint{300, 260}));
  EXPECT_TRUE(focused_again);
}

}  // namespace
}  // namespace kestrum
