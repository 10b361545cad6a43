// The Windows panel worked as a person works it: clicks (BM_CLICK and the
// mouse), keys through the dialog's keyboard handling, typing, focus moved
// away, the up-down arrows; then what the controls show and what the
// simulated kit holds.

#include <string>
#include <vector>

#include "panel/dialog_template.h"
#include "tests/win/window_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;
using WinInput = WindowFixture;

class WinReadout : public WindowFixture {
 protected:
  Strings Shown() const {
    return {Text(IDC_PART_TYPE), Text(IDC_COUNTER), Text(IDC_OP_MODE), Text(IDC_POWER_MODE), Text(IDC_TRIP_LEVEL)};
  }
};

// Read Device shows the chip's register as five texts, blanks included.
TEST_F(WinReadout, ReadDeviceShowsWhatTheChipHolds) {
  struct Case {
    bool internalCap;
    std::uint8_t config;
    Strings shown;
  };
  const Case cases[] = {
      {true, 0x00, {"ZT7410C", "   1", "Astable", "Micro", "Standard"}},
      {true, 0x3B, {"ZT7410C", "  1K", "Mono   ", "Low  ", "Low Volt"}},
      {true, 0x0C, {"ZT7410C", " 10K", "Mono   ", "Micro", "Standard"}},
      {false, 0x25, {"ZT7410 ", "100K", "Astable", "Micro", "Low Volt"}},
      {false, 0x17, {"ZT7410 ", "   0", "Astable", "Low  ", "Standard"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    StartAndRead({.internalCap = c.internalCap, .config = c.config});
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Visible(IDC_TRIM_ENTRY), c.internalCap);
    // Reading changes neither the choices nor the chip.
    EXPECT_TRUE(Checked(IDC_COUNTER_1));
    EXPECT_EQ(kit->Config() & 0x7F, c.config);
    TearDown();
  }
}

// Each way a person clicks a radio button chooses it, and Program Device
// writes the choices into the chip and shows what it reads back.
TEST_F(WinReadout, TheChoicesClickedAreWhatProgramDeviceWrites) {
  enum class How { ButtonClick, Mouse, ArrowKey };
  struct Case {
    const char* label;
    How how;
    std::vector<int> clicks;
    std::uint8_t config;  // bits 0-6 of the chip afterwards
    Strings shown;
  };
  const Case cases[] = {
      {"1K, monostable, low power, low trip by BM_CLICK",
       How::ButtonClick,
       {IDC_COUNTER_1K, IDC_MONOSTABLE, IDC_LOW_POWER, IDC_LOW_TRIP},
       0x3B,
       {"ZT7410C", "  1K", "Mono   ", "Low  ", "Low Volt"}},
      {"10K and monostable by the mouse",
       How::Mouse,
       {IDC_COUNTER_10K, IDC_MONOSTABLE},
       0x0C,
       {"ZT7410C", " 10K", "Mono   ", "Micro", "Standard"}},
      {"the last choice of a group counts",
       How::Mouse,
       {IDC_COUNTER_1M, IDC_COUNTER_100, IDC_LOW_POWER, IDC_MICRO_POWER},
       0x02,
       {"ZT7410C", " 100", "Astable", "Micro", "Standard"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StartAndRead();
    for (int id : c.clicks) {
      if (c.how == How::ButtonClick) {
        Click(id);
      } else {
        MouseClick(id);
      }
      EXPECT_TRUE(Checked(id)) << id;
    }
    Click(IDC_PROGRAM_DEVICE);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(kit->Config() & 0x7F, c.config);
    EXPECT_EQ(Shown(), c.shown);
    TearDown();
  }
}

// The arrow keys move within a radio group and choose as they go (the
// dialog manager's own keyboard handling).
TEST_F(WinInput, ArrowKeysChooseWithinARadioGroup) {
  StartAndRead();
  struct Step {
    int focusOn;
    UINT key;
    int chosen;
  };
  const Step steps[] = {
      {IDC_COUNTER_1, VK_DOWN, IDC_COUNTER_10},
      {IDC_COUNTER_100, VK_UP, IDC_COUNTER_10},
      {IDC_COUNTER_1K, VK_RIGHT, IDC_COUNTER_10K},
      {IDC_ASTABLE, VK_DOWN, IDC_MONOSTABLE},
      {IDC_MICRO_POWER, VK_DOWN, IDC_LOW_POWER},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.chosen);
    MouseClick(step.focusOn);
    Key(step.key);
    EXPECT_EQ(::GetFocus(), Control(step.chosen));
    EXPECT_TRUE(Checked(step.chosen));
    EXPECT_FALSE(Checked(step.focusOn));
  }
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(kit->Config() & 0x7F, 0x1C);  // 10K, monostable, low power
}

// The trim entry takes what is typed when it loses the focus, however it
// loses it, and shows the value it keeps.
TEST_F(WinInput, TheTrimEntryTakesTheTypedValueWhenItLosesTheFocus) {
  enum class Leave { Tab, FocusElsewhere, ClickAButton };
  struct Case {
    std::string typed;  // "\b": Backspace
    std::string raw;    // what the box holds until it loses the focus
    Leave leave;
    std::string shown;
  };
  const Case cases[] = {
      {"200", "200", Leave::Tab, " 127"},
      {"-300", "-300", Leave::FocusElsewhere, "-127"},
      {"12abc", "12abc", Leave::ClickAButton, "  12"},
      {"abc", "abc", Leave::Tab, "  12"},
      {"\b", "", Leave::FocusElsewhere, "  12"},
      {"  -45", "  -45", Leave::Tab, " -45"},
  };
  StartAndRead();
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.raw + "'");
    FocusAndType(IDC_TRIM_ENTRY, c.typed);
    EXPECT_EQ(Text(IDC_TRIM_ENTRY), c.raw);
    switch (c.leave) {
      case Leave::Tab:
        Key(VK_TAB);
        EXPECT_EQ(::GetFocus(), Control(IDC_TRIM_PLUS_127));  // the next tab stop
        break;
      case Leave::FocusElsewhere:
        SetFocusTo(IDC_READ_DEVICE);
        break;
      case Leave::ClickAButton:
        MouseClick(IDC_TRIM_READ);
        break;
    }
    EXPECT_EQ(Text(IDC_TRIM_ENTRY), c.shown);
  }
  Click(IDC_TRIM_PROGRAM);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(kit->Trim(), -45 + 127);
  EXPECT_EQ(Text(IDC_TRIM_READOUT), " -45");
}

// The up-down arrows step the trim by 1 and by 10, held within -127..+127;
// the presets set it.
TEST_F(WinInput, TheUpDownArrowsAndThePresetsSetTheTrim) {
  struct Step {
    int id;
    bool up;  // for the up-down controls
    std::string shown;
  };
  const Step steps[] = {
      {IDC_SPIN_1X, true, "   1"},         {IDC_SPIN_10X, true, "  11"},  {IDC_SPIN_10X, false, "   1"},
      {IDC_SPIN_1X, false, "   0"},        {IDC_SPIN_1X, false, "  -1"},  {IDC_TRIM_PLUS_127, false, " 127"},
      {IDC_SPIN_1X, true, " 127"},         {IDC_SPIN_10X, false, " 117"}, {IDC_TRIM_MINUS_127, false, "-127"},
      {IDC_SPIN_10X, false, "-127"},       {IDC_SPIN_10X, true, "-117"},  {IDC_TRIM_ZERO, false, "   0"},
  };
  StartAndRead();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.shown);
    if (step.id == IDC_SPIN_1X || step.id == IDC_SPIN_10X) {
      ClickSpin(step.id, step.up);
    } else {
      MouseClick(step.id);
    }
    EXPECT_EQ(Text(IDC_TRIM_ENTRY), step.shown);
  }
  ClickSpin(IDC_SPIN_10X, true);
  ClickSpin(IDC_SPIN_1X, true);
  Click(IDC_TRIM_PROGRAM);
  EXPECT_EQ(kit->Trim(), 11 + 127);
  EXPECT_EQ(Text(IDC_TRIM_READOUT), "  11");
}

// The pin buttons drive the chip's pins at once and keep their choice.
TEST_F(WinInput, ThePinButtonsDriveThePins) {
  struct Step {
    int id;
    bool powered;
    int reset;
    int trig;
    int checked;
  };
  const Step steps[] = {
      {IDC_POWER_ON, true, 1, 1, IDC_POWER_ON},   {IDC_RESET_LO, true, 0, 1, IDC_RESET_LO},
      {IDC_TRIG_LO, true, 0, 0, IDC_TRIG_LO},     {IDC_NEG_PULSE, true, 0, 1, IDC_TRIG_HI},
      {IDC_RESET_HI, true, 1, 1, IDC_RESET_HI},   {IDC_POWER_OFF, false, 1, 1, IDC_POWER_OFF},
  };
  Start();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.id);
    MouseClick(step.id);
    EXPECT_EQ(kit->Powered(), step.powered);
    EXPECT_EQ(kit->ResetLevel(), step.reset);
    EXPECT_EQ(kit->TrigLevel(), step.trig);
    EXPECT_TRUE(Checked(step.checked));
  }
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace quillon::test
