// The pin controls as the panel works them: each click drives its line and
// marks the button that matches the line's new state; Neg. Pulse ends high.

#include <gtest/gtest.h>

#include "tests/panel/panel_fixture.h"

namespace quillon::test {
namespace {

using Pins = SimPanel;

struct PinClick {
  int id;
  int power, reset, trig;  // the kit's levels afterwards
  int checkedAfter;        // the button that shows the new state
  int writes;              // bus writes: each level change and its pacing step
};

TEST_F(Pins, EachHandlerDrivesItsLineAndMarksItsButton) {
  Start();
  const PinClick clicks[] = {
      {IDC_POWER_ON, 1, 1, 1, IDC_POWER_ON, 2},   {IDC_RESET_LO, 1, 0, 1, IDC_RESET_LO, 2},
      {IDC_TRIG_LO, 1, 0, 0, IDC_TRIG_LO, 2},     {IDC_NEG_PULSE, 1, 0, 1, IDC_TRIG_HI, 4},
      {IDC_RESET_HI, 1, 1, 1, IDC_RESET_HI, 2},   {IDC_TRIG_HI, 1, 1, 1, IDC_TRIG_HI, 2},
      {IDC_NEG_PULSE, 1, 1, 1, IDC_TRIG_HI, 4},   {IDC_POWER_OFF, 0, 1, 1, IDC_POWER_OFF, 2},
      {IDC_POWER_OFF, 0, 1, 1, IDC_POWER_OFF, 2},  // the same choice again writes again
  };
  for (const PinClick& c : clicks) {
    SCOPED_TRACE(c.id);
    const int writes = kit->Counts().writes;
    Click(c.id);
    EXPECT_EQ(kit->Powered() ? 1 : 0, c.power);
    EXPECT_EQ(panel->Pins().Levels().PowerOn, c.power);
    EXPECT_EQ(kit->ResetLevel(), c.reset);
    EXPECT_EQ(kit->TrigLevel(), c.trig);
    EXPECT_TRUE(window.Checked(c.checkedAfter));
    EXPECT_EQ(kit->Counts().writes - writes, c.writes);
  }
  EXPECT_EQ(panel->DevicePowerChoice, 1);
  EXPECT_EQ(panel->ResetPinChoice, 0);
  EXPECT_EQ(panel->TrigPinChoice, 0);
  EXPECT_EQ(window.cursorBegins, 0);  // no wait cursor for a pin
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(Pins, NegPulseWhileTrigIsLowByHandDrivesItLowAgainThenHigh) {
  Start();
  Click(IDC_TRIG_LO);
  const int writes = kit->Counts().writes;
  Click(IDC_NEG_PULSE);
  EXPECT_EQ(kit->Counts().writes - writes, 4);
  EXPECT_EQ(kit->TrigLevel(), 1);
  EXPECT_TRUE(window.Checked(IDC_TRIG_HI));
  EXPECT_FALSE(window.Checked(IDC_TRIG_LO));
}

}  // namespace
}  // namespace quillon::test
