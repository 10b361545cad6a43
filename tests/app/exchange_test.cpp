// The data exchange between fields and controls, the radio groups, the
// up-down notifications and the wiring of every control to its handler.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "tests/app/dialog_fixture.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

using Exchange = DialogFixture;

// Push carries the panel's fields to the controls and Pull carries the controls back to the
// fields. Blanks at either end are part of the value and must survive both ways, since the
// read-outs are padded with them.
TEST_F(Exchange, TextsTravelAsTheyAreBothWays) {
  Start();
  dlg->Panel().PartTypeText = "ZT7410 ";
  dlg->Panel().OpModeText = "Mono   ";
  dlg->Panel().TrimReadText = " 128";
  dlg->Panel().Push();
  EXPECT_EQ(Text(IDC_PART_TYPE), QStringLiteral("ZT7410 "));
  EXPECT_EQ(Text(IDC_OP_MODE), QStringLiteral("Mono   "));
  EXPECT_EQ(Text(IDC_TRIM_READOUT), QStringLiteral(" 128"));

  // A read-out box takes typing; the next save reads it, the next load
  // replaces it.
  qobject_cast<QLineEdit*>(Item(IDC_COUNTER))->setText(QStringLiteral("  abc 12x "));
  // A null QString must arrive in the field as an empty string.
  qobject_cast<QLineEdit*>(Item(IDC_TRIM_ENTRY))->setText(QString());
  dlg->Panel().Pull();
  EXPECT_EQ(dlg->Panel().CounterText, "  abc 12x ");
  EXPECT_EQ(dlg->Panel().TrimEntryText, "");
  dlg->Panel().CounterText = "  1K";
  dlg->Panel().Push();
  EXPECT_EQ(Text(IDC_COUNTER), QStringLiteral("  1K"));
}

// One radio group: the id of its first button, the field that holds the chosen index, and the
// buttons in index order, so that buttons[i] belongs to the value i. The pointer to member lets
// one loop work on a different field for each group.
struct RadioGroupCase {
  int firstId;
  int PanelFields::*field;
  std::vector<int> buttons;
};

const RadioGroupCase kGroups[] = {
    {IDC_COUNTER_1, &PanelFields::CounterChoice, {1029, 1030, 1031, 1032, 1033, 1034, 1035}},
    {IDC_ASTABLE, &PanelFields::OpModeChoice, {1036, 1037}},
    {IDC_MICRO_POWER, &PanelFields::PowerModeChoice, {1038, 1039}},
    {IDC_STD_TRIP, &PanelFields::TripLevelChoice, {1040, 1041}},
    {IDC_POWER_ON, &PanelFields::DevicePowerChoice, {1054, 1055}},
    {IDC_RESET_HI, &PanelFields::ResetPinChoice, {1056, 1057}},
    {IDC_TRIG_HI, &PanelFields::TrigPinChoice, {1058, 1059}},
};

TEST_F(Exchange, RadioGroupsAreDelimitedByTheGroupStartFlag) {
  Start();
  for (const RadioGroupCase& group : kGroups) {
    std::vector<int> ids;
    // RadioGroup is asked with the first id alone and has to find the group's end itself; a button
    // too many or too few shows up in the ids.
    for (QWidget* button : dlg->RadioGroup(group.firstId)) ids.push_back(dlg->GetDlgCtrlID(button));
    EXPECT_EQ(ids, group.buttons) << group.firstId;
  }
}

TEST_F(Exchange, RadioIndexLoadsAndSaves) {
  Start();
  for (const RadioGroupCase& group : kGroups) {
    SCOPED_TRACE(group.firstId);
    const int count = static_cast<int>(group.buttons.size());
    // Runs from one below the valid indexes to one above. A group of two buttons gets -1, 0, 1 and
    // 2, and for -1 and 2 no i matches below, so both buttons must be clear.
    for (int index = -1; index <= count; ++index) {
      dlg->Panel().*group.field = index;
      dlg->Panel().Push();
      for (int i = 0; i < count; ++i) EXPECT_EQ(Checked(group.buttons[i]), i == index) << index;
      // Overwrites the index just pushed, so that the check after Pull passes only if Pull really
      // wrote the field.
      dlg->Panel().*group.field = 99;
      dlg->Panel().Pull();
      // A value without a button left the group empty, which saves as -1.
      EXPECT_EQ(dlg->Panel().*group.field, index < count ? index : -1);
    }
  }
}

TEST_F(Exchange, ClickingChecksTheButtonAndClearsItsGroupOnly) {
  Start();
  auto* k100 = qobject_cast<QAbstractButton*>(Item(IDC_COUNTER_100K));
  QTest::mouseClick(k100, Qt::LeftButton);
  EXPECT_TRUE(k100->isChecked());
  EXPECT_FALSE(Checked(IDC_COUNTER_1));
  EXPECT_TRUE(Checked(IDC_ASTABLE));  // another group
  dlg->Panel().Pull();
  // The index counts from 0 in button order: 1, 10, 100, 1K, 10K, 100K, so 100K is 5.
  EXPECT_EQ(dlg->Panel().CounterChoice, 5);

  // A click on the checked button keeps it checked and still reaches the
  // handler.
  QTest::mouseClick(k100, Qt::LeftButton);
  QTest::keyClick(k100, Qt::Key_Space);
  EXPECT_TRUE(k100->isChecked());
  // Two mouse clicks and one Space, each reaching the handler once, although only the first
  // changed the check.
  EXPECT_EQ(dlg->handled, (std::vector<std::string>{"OnCounter100K", "OnCounter100K", "OnCounter100K"}));
}

TEST_F(Exchange, ArrowKeysMoveThroughTheGroupAndClick) {
  Start();
  auto* on = qobject_cast<QAbstractButton*>(Item(IDC_POWER_ON));
  // The key goes straight to the button, so the window needn't be shown. Moving the check by arrow
  // key has to run the handler just as a click does.
  QTest::keyClick(on, Qt::Key_Down);
  EXPECT_TRUE(Checked(IDC_POWER_OFF));
  QTest::keyClick(Item(IDC_POWER_OFF), Qt::Key_Down);  // round to the first
  EXPECT_TRUE(Checked(IDC_POWER_ON));
  EXPECT_FALSE(Checked(IDC_POWER_OFF));
  EXPECT_EQ(dlg->handled, (std::vector<std::string>{"OnPowerOff", "OnPowerOn"}));
}

TEST_F(Exchange, RadiosAreNoTabStopsAndTheTabOrderFollowsTheTemplate) {
  Start();
  std::vector<int> order;
  for (QWidget* control : dlg->Controls()) {
    // TabFocus is one bit of the policy, also set in StrongFocus and WheelFocus, hence the mask.
    // The flag is not the whole story: the Tab key also stops at radio groups and up-down
    // controls, which keyboard_test.cpp covers.
    if (control->focusPolicy() & Qt::TabFocus) order.push_back(dlg->GetDlgCtrlID(control));
  }
  EXPECT_EQ(order, (std::vector<int>{1022, 1023, 1024, 1025, 1026, 1027, 1028, 1043, 1046, 1047, 1048, 1049,
                                     1050, 1051, 1060, 1065}));
  // Qt's own chain visits them in the same order.
  std::vector<int> chain;
  // The focus chain is a ring that also holds widgets without the Tab flag, which are skipped.
  // Starting at 1022, the first entry of order, lets the two lists be compared as they are, and
  // the do-while visits the start once before testing for it.
  QWidget* w = dlg->GetDlgItem(1022);
  do {
    if (w->focusPolicy() & Qt::TabFocus) chain.push_back(dlg->GetDlgCtrlID(w));
    w = w->nextInFocusChain();
  } while (w != dlg->GetDlgItem(1022));
  EXPECT_EQ(chain, order);
}

TEST_F(Exchange, EveryControlEventReachesItsHandler) {
  Start();
  const std::pair<int, const char*> clicks[] = {
      {1027, "OnReadDevice"},   {1028, "OnProgramDevice"}, {1065, "OnUpdate"},       {1029, "OnCounter1"},
      {1030, "OnCounter10"},    {1031, "OnCounter100"},    {1032, "OnCounter1K"},    {1033, "OnCounter10K"},
      {1034, "OnCounter100K"},  {1035, "OnCounter1M"},     {1036, "OnAstable"},      {1037, "OnMonostable"},
      {1038, "OnMicroPower"},   {1039, "OnLowPower"},      {1040, "OnStdTripLevels"}, {1041, "OnLowTripLevels"},
      {1046, "OnTrimPlus127"},  {1047, "OnTrimZero"},      {1048, "OnTrimMinus127"}, {1049, "OnTrimProgram"},
      {1050, "OnTrimRead"},     {1054, "OnPowerOn"},       {1055, "OnPowerOff"},     {1056, "OnResetHigh"},
      {1057, "OnResetLow"},     {1058, "OnTrigHigh"},      {1059, "OnTrigLow"},      {1060, "OnNegPulse"},
  };
  for (const auto& [id, handler] : clicks) {
    // Emptied for each control, so the comparison also catches a click that runs a second handler.
    dlg->handled.clear();
    // click() works on a hidden button as long as it is enabled, so the trim buttons can be tested
    // without showing their panel.
    qobject_cast<QAbstractButton*>(Item(id))->click();
    EXPECT_EQ(dlg->handled, (std::vector<std::string>{handler})) << id;
  }

  // EN_KILLFOCUS of the trim entry.
  dlg->Panel().HasInternalCap = true;
  dlg->show();
  // From here on the focus really moves, and that takes a window that is shown and active.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  // Shown directly, because a hidden widget can't take the focus at once.
  Item(IDC_TRIM_ENTRY)->setVisible(true);
  Item(IDC_TRIM_ENTRY)->setFocus(Qt::MouseFocusReason);
  // Cleared after the entry got the focus, so that only what its loss causes is counted.
  dlg->handled.clear();
  Item(IDC_PART_TYPE)->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(dlg->handled, (std::vector<std::string>{"OnTrimKillFocus"}));
}

TEST_F(Exchange, APopupMenuOverTheTrimEntryIsNoFocusLoss) {
  Start();
  dlg->Panel().HasInternalCap = true;
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  QWidget* entry = Item(IDC_TRIM_ENTRY);
  entry->setVisible(true);
  entry->setFocus(Qt::MouseFocusReason);
  dlg->handled.clear();

  // While a menu is up the window may also lose activation; then the menu
  // goes with Escape, as a user dismisses it.
  int menus = 0;
  // Sends the entry the same focus loss that counts as real at the end of this test; the open
  // popup is the only reason to ignore it here.
  const auto dismiss = [&](QWidget* popup) {
    ++menus;
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(entry, &away);
    QTest::keyClick(popup, Qt::Key_Escape);
  };
  // The entry's own menu opens and returns at once.
  const QPoint centre = entry->rect().center();
  QContextMenuEvent ownMenu(QContextMenuEvent::Keyboard, centre, entry->mapToGlobal(centre));
  QApplication::sendEvent(entry, &ownMenu);
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  dismiss(QApplication::activePopupWidget());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // The window's menu runs until it is dismissed.
  QTimer user;
  // The window's menu holds up the key press below until it closes, so the dismissal has to come
  // from a timer that fires inside the menu's own event loop.
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) dismiss(popup);
  });
  user.start(0);
  QTest::keyClick(entry, Qt::Key_F10, Qt::ShiftModifier);
  user.stop();
  // One dismissal for the entry's own menu and one for the window's.
  EXPECT_EQ(menus, 2);
  EXPECT_TRUE(dlg->handled.empty());
  EXPECT_EQ(dlg->focusWidget(), entry);

  // Another window taking the focus is a real loss.
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(entry, &away);
  EXPECT_EQ(dlg->handled, (std::vector<std::string>{"OnTrimKillFocus"}));
}

TEST_F(Exchange, UpDownNotificationsCarryTheSignOfTheStep) {
  Start();
  for (auto [id, name] : {std::pair{IDC_SPIN_1X, "OnSpin1X"}, std::pair{IDC_SPIN_10X, "OnSpin10X"}}) {
    auto* spin = qobject_cast<UpDownCtrl*>(Item(id));
    ASSERT_NE(spin, nullptr);
    const QList<QToolButton*> arrows = spin->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    dlg->handled.clear();
    for (QToolButton* arrow : arrows) {
      // The arrows are told apart by type, as the order of findChildren says nothing about
      // direction. Two passes make sure that the up step is logged first.
      if (arrow->arrowType() == Qt::UpArrow) arrow->click();
    }
    for (QToolButton* arrow : arrows) {
      if (arrow->arrowType() == Qt::DownArrow) arrow->click();
    }
    // At the limit the notification still comes; the position stays put.
    for (int i = 0; i < 250; ++i) spin->Step(true);
    EXPECT_EQ(spin->GetPos32(), 100);
    const std::string prefix(name);
    // One click up, one down and 250 further steps up make 252, with none dropped at the limit of
    // 100.
    ASSERT_EQ(dlg->handled.size(), 252u);
    EXPECT_EQ(dlg->handled[0], prefix + "(1)");
    EXPECT_EQ(dlg->handled[1], prefix + "(-1)");
    // Both controls report 1 or -1; the 10X control does not send 10.
    EXPECT_EQ(dlg->handled.back(), prefix + "(1)");
  }
}

}  // namespace
}  // namespace quillon::test
