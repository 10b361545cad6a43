// The panel without a mouse: Tab and Shift+Tab go round the tab stops in
// template order, each radio group being one stop and the up-down controls
// others; the arrow keys choose within a group and wrap; a whole session,
// About box included, runs on keys alone.

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <vector>

#include "app/about_dlg.h"
#include "tests/app/sim_panel.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

struct Keyboard : SimPanel {
  // Tab (or Shift+Tab) from where the focus is, once round.
  std::vector<int> Round(bool forward) {
    std::vector<int> ids;
    const int start = FocusId();
    do {
      Press(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
      ids.push_back(FocusId());
    } while (ids.back() != start && ids.size() < 60);
    return ids;
  }
  // Tabs until the control has the focus; fails after a full round.
  void TabTo(int id) {
    for (int tabs = 0; tabs < 40 && FocusId() != id; ++tabs) Press(Qt::Key_Tab);
    ASSERT_EQ(FocusId(), id);
  }
};

TEST_F(Keyboard, TabGoesRoundInTemplateOrderWithOneStopPerRadioGroup) {
  Start({.internalCap = true});
  ASSERT_EQ(FocusId(), IDC_PART_TYPE);
  // Power is off: its group's stop is the checked OFF.
  const std::vector<int> hidden = {1023, 1024, 1025, 1026, 1027, 1028, 1029, 1036, 1038,
                                   1040, 1055, 1056, 1058, 1060, 1022};
  EXPECT_EQ(Round(true), hidden);

  dlg->Panel().HasInternalCap = true;
  Repaint();
  const std::vector<int> shown = {1023, 1024, 1025, 1026, 1027, 1028, 1029, 1036, 1038, 1040, 1043, 1044,
                                  1045, 1046, 1047, 1048, 1049, 1050, 1051, 1055, 1056, 1058, 1060, 1022};
  EXPECT_EQ(Round(true), shown);
  std::vector<int> back(shown.rbegin() + 1, shown.rend());
  back.push_back(IDC_PART_TYPE);
  EXPECT_EQ(Round(false), back);
}

TEST_F(Keyboard, ArrowsChooseWithinTheGroupAndWrap) {
  Start();
  TabTo(IDC_COUNTER_1);
  const int down[] = {IDC_COUNTER_10, IDC_COUNTER_100, IDC_COUNTER_1K, IDC_COUNTER_10K,
                      IDC_COUNTER_100K, IDC_COUNTER_1M, IDC_COUNTER_1};
  for (int id : down) {
    Press(Qt::Key_Down);
    EXPECT_EQ(FocusId(), id);
    EXPECT_TRUE(Checked(id));
  }
  Press(Qt::Key_Up);  // back round to the last
  EXPECT_TRUE(Checked(IDC_COUNTER_1M));
  EXPECT_EQ(dlg->Panel().ConfigByte & 7, 6);
  Press(Qt::Key_Left);
  EXPECT_TRUE(Checked(IDC_COUNTER_100K));
  Press(Qt::Key_Right);
  EXPECT_TRUE(Checked(IDC_COUNTER_1M));
  // The next Tab leaves the group; the group's stop is now the chosen one.
  Press(Qt::Key_Tab);
  EXPECT_EQ(FocusId(), IDC_ASTABLE);
  Press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(FocusId(), IDC_COUNTER_1M);
}

TEST_F(Keyboard, AWholeSessionWithoutTheMouse) {
  Start({.internalCap = true, .trim = 0});
  TabTo(IDC_POWER_OFF);
  Press(Qt::Key_Up);
  EXPECT_TRUE(kit->Powered());

  TabTo(IDC_READ_DEVICE);
  Press(Qt::Key_Space);
  EXPECT_EQ(Text(IDC_PART_TYPE), "ZT7410C");
  Repaint();

  // New settings, then Program Device by Enter on the focused button.
  TabTo(IDC_COUNTER_1);
  for (int i = 0; i < 4; ++i) Press(Qt::Key_Down);  // 10K
  Press(Qt::Key_Tab);
  Press(Qt::Key_Down);  // Monostable
  Press(Qt::Key_Tab);
  Press(Qt::Key_Down);  // Low power
  Press(Qt::Key_Tab);
  Press(Qt::Key_Up);  // Low trip levels, round the group
  TabTo(IDC_PROGRAM_DEVICE);
  Press(Qt::Key_Return);
  EXPECT_EQ(kit->Config(), 0x80 | 0x3C);
  EXPECT_EQ(Text(IDC_COUNTER), " 10K");
  EXPECT_EQ(Text(IDC_OP_MODE), "Mono   ");

  // Trim: typed, stepped with both up-down controls, programmed, read.
  TabTo(IDC_TRIM_ENTRY);
  Press(Qt::Key_Minus);
  Press(Qt::Key_5);
  Press(Qt::Key_Tab);  // leaving the entry takes the typed value
  EXPECT_EQ(FocusId(), IDC_SPIN_10X);
  Press(Qt::Key_Down);
  Press(Qt::Key_Tab);
  EXPECT_EQ(FocusId(), IDC_SPIN_1X);
  Press(Qt::Key_Up);
  EXPECT_EQ(Text(IDC_TRIM_ENTRY), " -14");
  TabTo(IDC_TRIM_PROGRAM);
  Press(Qt::Key_Space);
  EXPECT_EQ(kit->Trim(), 127 - 14);
  TabTo(IDC_TRIM_READ);
  Press(Qt::Key_Space);
  EXPECT_EQ(Text(IDC_TRIM_READOUT), " -14");
  TabTo(IDC_TRIM_MINUS_127);
  Press(Qt::Key_Space);
  EXPECT_EQ(Text(IDC_TRIM_ENTRY), "-127");

  // The pins.
  TabTo(IDC_RESET_HI);
  Press(Qt::Key_Down);
  EXPECT_EQ(kit->ResetLevel(), 0);
  Press(Qt::Key_Down);
  EXPECT_EQ(kit->ResetLevel(), 1);
  TabTo(IDC_TRIG_HI);
  Press(Qt::Key_Down);
  EXPECT_EQ(kit->TrigLevel(), 0);
  TabTo(IDC_NEG_PULSE);
  Press(Qt::Key_Space);
  EXPECT_EQ(kit->TrigLevel(), 1);
  EXPECT_TRUE(Checked(IDC_TRIG_HI));

  // The About box from the window's menu, and away again, all by keys.
  // Two hands, as the About box runs inside the menu's handling of Enter.
  QString about;
  QTimer inMenu;
  QObject::connect(&inMenu, &QTimer::timeout, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      QTest::keyClick(menu, Qt::Key_Down);
      QTest::keyClick(menu, Qt::Key_Return);
    }
  });
  QTimer inAbout;
  QObject::connect(&inAbout, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
      about = box->windowTitle();
      QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
    }
  });
  inMenu.start(0);
  inAbout.start(0);
  Press(Qt::Key_F10, Qt::ShiftModifier);
  inMenu.stop();
  inAbout.stop();
  EXPECT_EQ(about, QStringLiteral("About Quillon"));
  EXPECT_TRUE(messages.messages.empty());

  // Escape closes the window.
  Press(Qt::Key_Escape);
  EXPECT_EQ(dlg->result(), IDCANCEL);
  EXPECT_FALSE(dlg->isVisible());
}

}  // namespace
}  // namespace quillon::test
