// What a screen reader is told: every radio button is a radio button with
// its checked state and its own text for a name, and sits under the group
// box that frames its group, which is named by its caption.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>

#include "tests/app/dialog_fixture.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

using Accessibility = DialogFixture;

struct GroupCaption {
  int firstId;
  const char* caption;
};

const GroupCaption kCaptions[] = {
    {IDC_COUNTER_1, "Counter Setting"}, {IDC_ASTABLE, "Operating Mode"}, {IDC_MICRO_POWER, "Power Setting"},
    {IDC_STD_TRIP, "Trip Levels"},      {IDC_POWER_ON, "Device Power:"}, {IDC_RESET_HI, "Reset-B Pin:"},
    {IDC_TRIG_HI, "Trig-B Pin:"},
};

QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

TEST_F(Accessibility, RadioButtonsAreRadioButtonsUnderTheirGroupsCaption) {
  Start();
  int buttons = 0;
  for (const GroupCaption& group : kCaptions) {
    for (AutoRadioButton* button : dlg->RadioGroup(group.firstId)) {
      SCOPED_TRACE(button->text().toStdString());
      QAccessibleInterface* radio = Of(button);
      ASSERT_NE(radio, nullptr);
      EXPECT_EQ(radio->role(), QAccessible::RadioButton);
      EXPECT_EQ(radio->text(QAccessible::Name), button->text());
      EXPECT_TRUE(radio->state().checkable);
      EXPECT_EQ(radio->state().checked, button->isChecked());

      QAccessibleInterface* parent = radio->parent();
      ASSERT_NE(parent, nullptr);
      EXPECT_EQ(parent->role(), QAccessible::Grouping);
      EXPECT_EQ(parent->text(QAccessible::Name), QString::fromLatin1(group.caption));
      const int index = parent->indexOfChild(radio);
      ASSERT_GE(index, 0);
      EXPECT_EQ(parent->child(index), radio);
      // The window lists the box, not the button.
      EXPECT_EQ(Of(dlg.get())->indexOfChild(radio), -1);
      EXPECT_GE(Of(dlg.get())->indexOfChild(parent), 0);
      EXPECT_EQ(parent->parent(), Of(dlg.get()));
      ++buttons;
    }
  }
  EXPECT_EQ(buttons, 19);
}

TEST_F(Accessibility, CheckedStateFollowsAndThePressActionChooses) {
  Start();
  QAccessibleInterface* low = Of(Item(IDC_LOW_POWER));
  EXPECT_FALSE(low->state().checked);
  QAccessibleActionInterface* actions = low->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(low->state().checked);
  EXPECT_FALSE(Of(Item(IDC_MICRO_POWER))->state().checked);
  EXPECT_EQ(dlg->handled, (std::vector<std::string>{"OnLowPower"}));
}

TEST_F(Accessibility, TheTreeIsConsistentFromTheWindowDown) {
  Start();
  // Every interface is its parent's child at the index the parent gives.
  int seen = 0;
  std::vector<QAccessibleInterface*> pending{Of(dlg.get())};
  while (!pending.empty()) {
    QAccessibleInterface* node = pending.back();
    pending.pop_back();
    for (int i = 0; i < node->childCount(); ++i) {
      QAccessibleInterface* child = node->child(i);
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(child->parent(), node);
      EXPECT_EQ(node->indexOfChild(child), i);
      pending.push_back(child);
      ++seen;
    }
  }
  // 56 controls, and the up-down controls' four arrows.
  EXPECT_EQ(seen, 60);
}

}  // namespace
}  // namespace quillon::test
