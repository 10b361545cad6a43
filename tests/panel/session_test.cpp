// A whole panel session reaches the kit exactly as the same session run
// through the chip's operations directly: every entry-point call with its
// bytes, and every sleep, in the same order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/kit.h"
#include "panel/quillon_panel.h"
#include "sim/sim_kit.h"
#include "tests/panel/recording_host.h"
#include "tests/support/call_log.h"

namespace quillon::test {
namespace {

TEST(Session, ThePanelMakesTheChipOperationsCallsAndNoOthers) {
  const SimKitOptions options{.internalCap = true, .config = 0x11, .trim = 40};

  // Through the panel, as a user clicks it.
  CallLog viaPanel;
  {
    SimKit kit(options, viaPanel.clock);
    CallLogDriver driver(kit, viaPanel);
    RecordingHost window;
    QuillonPanel panel(window, driver, viaPanel.clock);
    panel.OnInitDialog();
    for (int id : {IDC_POWER_ON, IDC_READ_DEVICE, IDC_COUNTER_10K, IDC_PROGRAM_DEVICE}) panel.OnClicked(id);
    window.texts.at(IDC_TRIM_ENTRY) = "-5";
    panel.OnKillFocus(IDC_TRIM_ENTRY);
    for (int id : {IDC_TRIM_PROGRAM, IDC_TRIM_READ, IDC_RESET_LO, IDC_RESET_HI, IDC_TRIG_LO, IDC_TRIG_HI, IDC_NEG_PULSE,
                   IDC_POWER_OFF}) {
      panel.OnClicked(id);
    }
    panel.PostNcDestroy();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(kit.Config() & 0x3F, 0x04);
    EXPECT_EQ(kit.Trim(), 122);
  }

  // The same through the chip's operations.
  CallLog direct;
  {
    SimKit kit(options, direct.clock);
    CallLogDriver driver(kit, direct);
    Kit session(driver, direct.clock);
    TimerChip& chip = session.Chip();
    EXPECT_TRUE(session.Open().Succeeded());
    chip.SetPower(1);
    chip.ReadDevice();
    chip.ProgramDevice(0x04);  // 10K; the rest of the byte stays as the panel starts it
    chip.TrimProgram(-5);
    chip.TrimRead();
    chip.SetResetB(0);
    chip.SetResetB(1);
    chip.SetTrigB(0);
    chip.SetTrigB(1);
    chip.NegPulse();
    chip.SetPower(0);
    session.Close();
  }

  EXPECT_GT(viaPanel.lines.size(), 1000u);
  ASSERT_EQ(viaPanel.lines.size(), direct.lines.size());
  for (std::size_t i = 0; i < direct.lines.size(); ++i) {
    ASSERT_EQ(viaPanel.lines[i], direct.lines[i]) << "call " << i;
  }
}

}  // namespace
}  // namespace quillon::test
