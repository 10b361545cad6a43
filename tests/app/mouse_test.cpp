// The mouse as a person uses it: presses at screen positions on the window,
// so that the window's own hit-testing decides which control gets them.
// Runs once more at doubled scaling.

#include "tests/app/sim_panel.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

using Mouse = SimPanel;

// Every radio button of the settings, with what choosing it sets.
struct SettingClick {
  int id;
  int mask;   // bits of the configuration byte it decides
  int value;  // what it sets them to
};

const SettingClick kSettings[] = {
    {IDC_COUNTER_10, 7, 1},     {IDC_COUNTER_100, 7, 2},   {IDC_COUNTER_1K, 7, 3},       {IDC_COUNTER_10K, 7, 4},
    {IDC_COUNTER_100K, 7, 5},   {IDC_COUNTER_1M, 7, 6},    {IDC_COUNTER_1, 7, 0},        {IDC_MONOSTABLE, 8, 8},
    {IDC_ASTABLE, 8, 0},        {IDC_LOW_POWER, 16, 16},   {IDC_MICRO_POWER, 16, 0},     {IDC_LOW_TRIP, 32, 32},
    {IDC_STD_TRIP, 32, 0},
};

TEST_F(Mouse, EveryRadioButtonTakesItsClickAndRunsItsHandler) {
  Start({.internalCap = true});
  ClickAt(IDC_POWER_ON);
  EXPECT_TRUE(kit->Powered());
  EXPECT_TRUE(Checked(IDC_POWER_ON));
  for (const SettingClick& c : kSettings) {
    SCOPED_TRACE(c.id);
    ClickAt(c.id);
    EXPECT_TRUE(Checked(c.id));
    for (AutoRadioButton* button : qobject_cast<AutoRadioButton*>(Item(c.id))->Group()) {
      EXPECT_EQ(button->isChecked(), button == Item(c.id)) << dlg->GetDlgCtrlID(button);
    }
    EXPECT_EQ(dlg->Panel().ConfigByte & c.mask, c.value);
  }
  // The pins: each click drives its line.
  const struct {
    int id;
    int reset, trig;
  } pins[] = {{IDC_RESET_LO, 0, 1}, {IDC_TRIG_LO, 0, 0}, {IDC_RESET_HI, 1, 0}, {IDC_TRIG_HI, 1, 1}};
  for (const auto& p : pins) {
    SCOPED_TRACE(p.id);
    ClickAt(p.id);
    EXPECT_TRUE(Checked(p.id));
    EXPECT_EQ(kit->ResetLevel(), p.reset);
    EXPECT_EQ(kit->TrigLevel(), p.trig);
  }
  ClickAt(IDC_POWER_OFF);
  EXPECT_FALSE(kit->Powered());
  EXPECT_FALSE(Checked(IDC_POWER_ON));
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Mouse, ProgramDeviceProgramsWhatTheMouseChose) {
  Start({.internalCap = true});
  for (int id : {IDC_POWER_ON, IDC_COUNTER_100, IDC_MONOSTABLE, IDC_LOW_POWER, IDC_LOW_TRIP, IDC_PROGRAM_DEVICE}) {
    ClickAt(id);
  }
  EXPECT_EQ(kit->Config(), 0x80 | 0x3A);  // bit 7: the part's capacitor
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(Text(IDC_COUNTER), " 100");
  for (int id : {IDC_COUNTER_100, IDC_MONOSTABLE, IDC_LOW_POWER, IDC_LOW_TRIP}) EXPECT_TRUE(Checked(id)) << id;
  for (int id : {IDC_COUNTER_1, IDC_ASTABLE, IDC_MICRO_POWER, IDC_STD_TRIP}) EXPECT_FALSE(Checked(id)) << id;

  // The trim panel, shown after the read, takes the mouse too.
  Repaint();
  ClickAt(IDC_TRIM_ZERO);
  ClickAt(IDC_TRIM_PROGRAM);
  EXPECT_EQ(kit->Trim(), 127);
  ClickAt(IDC_TRIM_READ);
  EXPECT_EQ(Text(IDC_TRIM_READOUT), "   0");
}

}  // namespace
}  // namespace quillon::test
