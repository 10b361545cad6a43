// Input by control, as a window hands it on: every button's click, the
// trim entry's focus loss and the up-down steps reach their handlers by
// the control's identifier; every other control has none. The radio groups
// are those the template's group-start flags make.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/panel/recording_host.h"
#include "tests/support/recording_driver.h"
#include "tests/support/recording_panel.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;

struct Input : ::testing::Test {
  RecordingHost window;
  RecordingDriver driver;
  ManualClock clock;
  std::vector<std::string> handled;
  RecordingPanel panel{window, driver, clock, handled};
};

TEST_F(Input, EveryControlEventReachesItsHandler) {
  const std::pair<int, const char*> clicks[] = {
      {1027, "OnReadDevice"},  {1028, "OnProgramDevice"}, {1065, "OnUpdate"},        {1029, "OnCounter1"},
      {1030, "OnCounter10"},   {1031, "OnCounter100"},    {1032, "OnCounter1K"},     {1033, "OnCounter10K"},
      {1034, "OnCounter100K"}, {1035, "OnCounter1M"},     {1036, "OnAstable"},       {1037, "OnMonostable"},
      {1038, "OnMicroPower"},  {1039, "OnLowPower"},      {1040, "OnStdTripLevels"}, {1041, "OnLowTripLevels"},
      {1046, "OnTrimPlus127"}, {1047, "OnTrimZero"},      {1048, "OnTrimMinus127"},  {1049, "OnTrimProgram"},
      {1050, "OnTrimRead"},    {1054, "OnPowerOn"},       {1055, "OnPowerOff"},      {1056, "OnResetHigh"},
      {1057, "OnResetLow"},    {1058, "OnTrigHigh"},      {1059, "OnTrigLow"},       {1060, "OnNegPulse"},
  };
  for (const auto& [id, handler] : clicks) {
    handled.clear();
    EXPECT_TRUE(panel.OnClicked(id)) << id;
    EXPECT_EQ(handled, Strings{handler}) << id;
  }
  handled.clear();
  EXPECT_TRUE(panel.OnKillFocus(1043));
  EXPECT_TRUE(panel.OnDeltaPos(1045, 1));
  EXPECT_TRUE(panel.OnDeltaPos(1045, -1));
  EXPECT_TRUE(panel.OnDeltaPos(1044, 3));
  EXPECT_TRUE(panel.OnDeltaPos(1044, 0));
  EXPECT_EQ(handled, (Strings{"OnTrimKillFocus", "OnSpin1X(1)", "OnSpin1X(-1)", "OnSpin10X(3)", "OnSpin10X(0)"}));

  // Every clickable control of the template has a handler; nothing else does.
  handled.clear();
  for (const ControlTemplate& control : MainDialogTemplate().controls) {
    const bool button = control.kind == ControlKind::PushButton || control.kind == ControlKind::AutoRadioButton;
    EXPECT_EQ(panel.OnClicked(control.id), button) << control.id;
    if (control.kind != ControlKind::Edit || control.id == IDC_TRIM_ENTRY) continue;
    EXPECT_FALSE(panel.OnKillFocus(control.id)) << control.id;
  }
  EXPECT_EQ(handled.size(), 28u);
  EXPECT_FALSE(panel.OnClicked(1));
  EXPECT_FALSE(panel.OnDeltaPos(IDC_TRIM_ENTRY, 1));
}

TEST(RadioGroups, TheGroupStartFlagsDelimitThem) {
  const std::pair<int, std::vector<int>> groups[] = {
      {IDC_COUNTER_1, {1029, 1030, 1031, 1032, 1033, 1034, 1035}},
      {IDC_ASTABLE, {1036, 1037}},
      {IDC_MICRO_POWER, {1038, 1039}},
      {IDC_STD_TRIP, {1040, 1041}},  // its run covers the trim frame, entry and 10X arrows too
      {IDC_POWER_ON, {1054, 1055}},
      {IDC_RESET_HI, {1056, 1057}},
      {IDC_TRIG_HI, {1058, 1059}},  // and Neg. Pulse, the picture, Update
  };
  for (const auto& [first, ids] : groups) EXPECT_EQ(RadioGroupIds(MainDialogTemplate(), first), ids) << first;
  // The exchange binds each group at its first button, and each text to an edit box.
  int radios = 0;
  int texts = 0;
  for (const FieldBinding& binding : FieldBindings()) {
    if (binding.text != nullptr) {
      ++texts;
      continue;
    }
    ++radios;
    EXPECT_FALSE(RadioGroupIds(MainDialogTemplate(), binding.id).empty()) << binding.id;
  }
  EXPECT_EQ(radios, 7);
  EXPECT_EQ(texts, 7);
}

}  // namespace
}  // namespace quillon::test
