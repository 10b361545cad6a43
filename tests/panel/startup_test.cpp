// The panel's start-up and close without a window: what it asks of its
// window and of the driver, what the controls show, the messages of a
// machine without library or board, and the link's shutdown.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "link/d2xx_library_driver.h"
#include "tests/panel/panel_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;

using Startup = DriverPanel;

TEST_F(Startup, TitleMenuSpinRangesAndWhatTheControlsShow) {
  Start();
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.title, "ZT 7410C Demo Kit  Ver:15.0729");
  const std::vector<std::pair<unsigned, std::string>> menu = {
      {0u, ""}, {0x0010u, "&About Quillon..."}, {0x0200u, "Save Settings..."}, {0x0210u, "Load Settings..."},
      {0x0220u, "Bench..."}};
  EXPECT_EQ(window.menu, menu);
  EXPECT_EQ(window.spinRanges.at(IDC_SPIN_1X), std::make_pair(-100, 100));
  EXPECT_EQ(window.spinRanges.at(IDC_SPIN_10X), std::make_pair(-100, 100));

  for (int id : {IDC_PART_TYPE, IDC_COUNTER, IDC_OP_MODE, IDC_POWER_MODE, IDC_TRIP_LEVEL, IDC_TRIM_READOUT}) {
    EXPECT_EQ(window.Text(id), "") << id;
  }
  EXPECT_EQ(window.Text(IDC_TRIM_ENTRY), "   0");
  std::vector<int> checked;
  for (const auto& [id, on] : window.checked) {
    if (on) checked.push_back(id);
  }
  EXPECT_EQ(checked, (std::vector<int>{IDC_COUNTER_1, IDC_ASTABLE, IDC_MICRO_POWER, IDC_STD_TRIP, IDC_POWER_OFF,
                                       IDC_RESET_HI, IDC_TRIG_HI}));
  // The choices only show: nothing to program yet, the supply stays off.
  EXPECT_EQ(panel->ConfigByte, 0);
  EXPECT_EQ(panel->Pins().Levels().PowerOn, 0);
  EXPECT_FALSE(panel->HasInternalCap);

  // The trim panel goes before the first paint; its frame and the rest stay.
  Repaint();
  for (int id : kTrimPanel) EXPECT_FALSE(window.Shown(id)) << id;
  EXPECT_TRUE(window.Shown(IDC_PART_TYPE));
  EXPECT_FALSE(window.Shown(IDC_UPDATE));
}

TEST_F(Startup, OpensDeviceZeroThenBringsTheBusToIdleAndShutsItDownOnClose) {
  Start();
  ASSERT_FALSE(driver.calls.empty());
  EXPECT_EQ(driver.calls.front().name, "FT_Open");
  EXPECT_EQ(driver.calls.front().a, 0u);
  EXPECT_EQ(driver.Count("FT_Open"), 1);
  EXPECT_EQ(driver.Writes(), (std::vector<std::uint8_t>{0x00, 0x80, 0x80, 0x00, 0x00, 0x80, 0x80, 0x00}));
  EXPECT_EQ(driver.Count("FT_SetBitMode"), 5);
  EXPECT_EQ(clock.SleptMs(), 50);
  EXPECT_EQ(driver.Count("FT_Purge"), 0);

  panel->OnOK();  // Enter: no link operation
  EXPECT_EQ(driver.Count("FT_Purge"), 0);
  panel->PostNcDestroy();
  EXPECT_EQ(driver.Count("FT_Purge"), 1);
  EXPECT_EQ(driver.Writes().back(), 0x00);  // the supply off
  panel->PostNcDestroy();                   // once only
  EXPECT_EQ(driver.Count("FT_Purge"), 1);
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(Startup, WithoutTheLibraryFiveMessagesThenTheEnd) {
  D2xxLibraryDriver missing("libquillon-test-no-such-library.so");
  panel = std::make_unique<QuillonPanel>(window, missing, clock);
  EXPECT_THROW(panel->OnInitDialog(), ProcessEnded);
  EXPECT_EQ(window.Texts(),
            (Strings{D2xxLibraryDriver::LoadFailureMessage(), "FT_Open is not valid!", "Error: Could not open a device",
                     "FT_Write is not valid!", "Error writing data to target."}));
  EXPECT_EQ(window.exitCode, 1);
  Close();  // before the driver goes
}

TEST_F(Startup, WithoutABoardTheOpenFailsWithItsReasonThenTheFirstWrite) {
  SimKitOptions options;
  options.faults.failOpen = true;
  SimKit kit(options, clock);
  panel = std::make_unique<QuillonPanel>(window, kit, clock);
  EXPECT_THROW(panel->OnInitDialog(), ProcessEnded);
  ASSERT_EQ(window.Texts(), (Strings{"Error: Could not open a device", "Error writing data to target."}));
  EXPECT_NE(window.messages[0].detail.find("FT_Open"), std::string::npos) << window.messages[0].detail;
  EXPECT_EQ(window.messages[1].detail, "");
  // The messages first, then the end.
  EXPECT_EQ(window.log.back(), "exit 1");
  EXPECT_EQ(window.log[window.log.size() - 2], "message Error writing data to target.");
  Close();  // before the kit goes
}

TEST_F(Startup, OpensTheKitChosenBySerialOrNamesTheKitsThere) {
  SimBench bench;
  for (const char* serial : {"LAB-A", "LAB-B"}) {
    SimKitOptions kit;
    kit.serial = serial;
    bench.kits.push_back(kit);
  }
  {
    SimKit kit(bench, clock);
    panel = std::make_unique<QuillonPanel>(window, kit, clock);
    panel->Selector.serial = "LAB-B";
    panel->OnInitDialog();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(kit.Serial(), "LAB-B");
    EXPECT_TRUE(kit.IsOpen());
    Close();
  }
  SimKit kit(bench, clock);
  panel = std::make_unique<QuillonPanel>(window, kit, clock);
  panel->Selector.serial = "LAB-C";
  EXPECT_THROW(panel->OnInitDialog(), ProcessEnded);
  ASSERT_EQ(window.Texts(), (Strings{"Error: Could not open a device", "Error writing data to target."}));
  EXPECT_EQ(window.messages[0].detail,
            "No kit with the serial number LAB-C is attached.\n"
            "The kits attached: LAB-A, LAB-B (index 0 to 1).");
  Close();
}

TEST_F(Startup, TheWindowMenuCommands) {
  Start();
  // Only the upper twelve bits name a command.
  for (unsigned command : {0x0010u, 0x0011u, 0x001Fu}) EXPECT_TRUE(panel->OnSysCommand(command)) << command;
  EXPECT_EQ(window.abouts, 3);
  for (unsigned command : {0x0020u, 0xF060u, 0xF020u}) EXPECT_FALSE(panel->OnSysCommand(command)) << command;
  EXPECT_EQ(window.abouts, 3);
  // The settings entries ask for a file; cancelled, nothing happens.
  EXPECT_TRUE(panel->OnSysCommand(0x0200));
  EXPECT_TRUE(panel->OnSysCommand(0x0210));
  EXPECT_EQ(window.settingsAsked, (std::vector<bool>{true, false}));
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(Startup, EnterReadsEveryControlIntoItsField) {
  Start();
  window.texts.at(IDC_COUNTER) = " typed ";
  window.SetRadioIndex(IDC_COUNTER_1, 6);
  window.SetRadioIndex(IDC_RESET_HI, -1);
  panel->OnOK();
  EXPECT_EQ(panel->CounterText, " typed ");
  EXPECT_EQ(panel->CounterChoice, 6);
  EXPECT_EQ(panel->ResetPinChoice, -1);
  EXPECT_EQ(panel->ConfigByte, 0);  // what to program changes by the radio handlers only
}

}  // namespace
}  // namespace quillon::test
