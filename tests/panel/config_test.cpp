// The configuration register as the panel works it: the thirteen radio
// handlers editing the byte to program, Read Device's five read-outs,
// Program Device's read-back and check, the power test and Update.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/panel/panel_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;

using ConfigRegisterPanel = SimPanel;

struct RadioCase {
  int id;
  int mask;     // the bits of its group
  int bits;     // what it sets them to
  int firstId;  // its group
  int index;    // the group's index afterwards
};

const RadioCase kRadios[] = {
    {IDC_COUNTER_1, 0x07, 0, IDC_COUNTER_1, 0},      {IDC_COUNTER_10, 0x07, 1, IDC_COUNTER_1, 1},
    {IDC_COUNTER_100, 0x07, 2, IDC_COUNTER_1, 2},    {IDC_COUNTER_1K, 0x07, 3, IDC_COUNTER_1, 3},
    {IDC_COUNTER_10K, 0x07, 4, IDC_COUNTER_1, 4},    {IDC_COUNTER_100K, 0x07, 5, IDC_COUNTER_1, 5},
    {IDC_COUNTER_1M, 0x07, 6, IDC_COUNTER_1, 6},     {IDC_ASTABLE, 0x08, 0, IDC_ASTABLE, 0},
    {IDC_MONOSTABLE, 0x08, 0x08, IDC_ASTABLE, 1},    {IDC_MICRO_POWER, 0x10, 0, IDC_MICRO_POWER, 0},
    {IDC_LOW_POWER, 0x10, 0x10, IDC_MICRO_POWER, 1}, {IDC_STD_TRIP, 0x20, 0, IDC_STD_TRIP, 0},
    {IDC_LOW_TRIP, 0x20, 0x20, IDC_STD_TRIP, 1},
};

TEST_F(ConfigRegisterPanel, EachRadioChoiceChangesItsOwnBitsAndButtonOnly) {
  Start();
  const int writes = kit->Counts().writes;
  // From every start byte, each choice sets its own bits and leaves the rest.
  for (int start : {0x00, 0x3F, 0x2A, 0x15}) {
    for (const RadioCase& c : kRadios) {
      SCOPED_TRACE(testing::Message() << "start " << start << ", control " << c.id);
      panel->ConfigByte = start;
      panel->CounterChoice = panel->OpModeChoice = panel->PowerModeChoice = panel->TripLevelChoice = 0;
      panel->Push();
      Click(c.id);
      EXPECT_EQ(panel->ConfigByte, (start & ~c.mask) | c.bits);
      EXPECT_EQ(window.RadioIndex(c.firstId), c.index);
      EXPECT_TRUE(window.Checked(c.id));
      for (int first : {IDC_COUNTER_1, IDC_ASTABLE, IDC_MICRO_POWER, IDC_STD_TRIP}) {
        if (first != c.firstId) {
          EXPECT_EQ(window.RadioIndex(first), 0) << first;
        }
      }
    }
  }
  // "Monostable" then "Micro": bit 3 stays.
  panel->ConfigByte = 0;
  Click(IDC_MONOSTABLE);
  Click(IDC_MICRO_POWER);
  EXPECT_EQ(panel->ConfigByte, 0x08);
  // Nothing reaches the chip before Program Device.
  EXPECT_EQ(kit->Counts().writes, writes);
  EXPECT_TRUE(window.messages.empty());
}

struct ReadoutCase {
  int config;  // bits 0 to 6 in the chip
  bool internalCap;
  const char* part;
  const char* counter;
  const char* mode;
  const char* power;
  const char* trip;
};

TEST_F(ConfigRegisterPanel, ReadDeviceShowsTheFiveReadOutsAndReadsAStableChipTwice) {
  const ReadoutCase cases[] = {
      {0x00, true, "ZT7410C", "   1", "Astable", "Micro", "Standard"},
      {0x09, false, "ZT7410 ", "  10", "Mono   ", "Micro", "Standard"},
      {0x12, true, "ZT7410C", " 100", "Astable", "Low  ", "Standard"},
      {0x23, false, "ZT7410 ", "  1K", "Astable", "Micro", "Low Volt"},
      {0x04, true, "ZT7410C", " 10K", "Astable", "Micro", "Standard"},
      {0x3D, true, "ZT7410C", "100K", "Mono   ", "Low  ", "Low Volt"},
      {0x46, false, "ZT7410 ", "  1M", "Astable", "Micro", "Standard"},
      {0x07, true, "ZT7410C", "   0", "Astable", "Micro", "Standard"},
  };
  for (const ReadoutCase& c : cases) {
    SCOPED_TRACE(c.config);
    Close();
    window = RecordingHost();
    SimKitOptions options;
    options.internalCap = c.internalCap;
    options.config = static_cast<std::uint8_t>(c.config);
    StartPowered(options);
    panel->ConfigByte = 0x15;  // a choice made before: the read leaves it
    panel->CounterChoice = 5;
    panel->Push();
    Click(IDC_READ_DEVICE);
    EXPECT_EQ(kit->Chip().ReadAccesses(Zt7410Chip::kConfigAddress), 2);
    EXPECT_EQ(window.Text(IDC_PART_TYPE), c.part);
    EXPECT_EQ(window.Text(IDC_COUNTER), c.counter);
    EXPECT_EQ(window.Text(IDC_OP_MODE), c.mode);
    EXPECT_EQ(window.Text(IDC_POWER_MODE), c.power);
    EXPECT_EQ(window.Text(IDC_TRIP_LEVEL), c.trip);
    EXPECT_EQ(panel->HasInternalCap, c.internalCap);
    EXPECT_EQ(panel->ConfigByte, 0x15);
    EXPECT_TRUE(window.Checked(IDC_COUNTER_100K));
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.cursorDepth, 0);
  }
}

TEST_F(ConfigRegisterPanel, AChipThatNeverAgreesIsReadTenTimesWithoutAMessage) {
  SimKitOptions options;
  options.configFaults.flickerMask = 0x02;
  StartPowered(options);
  Click(IDC_READ_DEVICE);
  EXPECT_EQ(kit->Chip().ReadAccesses(Zt7410Chip::kConfigAddress), 10);
  EXPECT_NE(window.Text(IDC_COUNTER), "");
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(ConfigRegisterPanel, WithThePowerOffBothOnlyAsk) {
  Start();
  const SimKitCounts before = kit->Counts();
  const std::vector<std::string> logBefore = window.log;
  Click(IDC_READ_DEVICE);
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(window.Texts(), (Strings{"Turn Device Power ON first !", "Turn Device Power ON first !"}));
  EXPECT_EQ(kit->Counts().writes, before.writes);
  EXPECT_EQ(kit->Counts().pinReads, before.pinReads);
  // No wait cursor, no control changed: only the two messages.
  const std::vector<std::string> added(window.log.begin() + static_cast<long>(logBefore.size()), window.log.end());
  EXPECT_EQ(added, (Strings{"message Turn Device Power ON first !", "message Turn Device Power ON first !"}));

  // "OFF" after "ON " asks again.
  Click(IDC_POWER_ON);
  Click(IDC_POWER_OFF);
  Click(IDC_READ_DEVICE);
  EXPECT_EQ(window.Texts().size(), 3u);
}

TEST_F(ConfigRegisterPanel, ProgramDeviceWritesTheChoiceShowsTheReadBackThenTellsADifference) {
  StartPowered({.internalCap = true});
  for (int id : {IDC_COUNTER_10K, IDC_MONOSTABLE, IDC_LOW_POWER, IDC_LOW_TRIP, IDC_MICRO_POWER}) Click(id);
  EXPECT_EQ(panel->ConfigByte, 0x2C);
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(kit->Config(), 0xAC);  // bit 7 is the part's, and does not count
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(window.Text(IDC_COUNTER), " 10K");
  EXPECT_EQ(window.Text(IDC_OP_MODE), "Mono   ");
  EXPECT_EQ(window.cursorDepth, 0);

  // A stuck bit 6: the read-back shows first, then the message; the choice
  // stays for the next try.
  Close();
  window = RecordingHost();
  SimKitOptions stuck;
  stuck.configFaults.stuckMask = 0x40;
  stuck.configFaults.stuckValue = 0x40;
  StartPowered(stuck);
  Click(IDC_COUNTER_1M);
  window.log.clear();
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(window.Texts(), (Strings{"Read data not equal Program data!"}));
  EXPECT_EQ(window.Text(IDC_COUNTER), "  1M");
  EXPECT_TRUE(window.Checked(IDC_COUNTER_1M));
  EXPECT_EQ(panel->ConfigByte, 6);
  // The write under its own wait cursor, the read-back under another, the
  // read-outs pushed, then the message.
  EXPECT_EQ(window.log, (Strings{"cursor on", "cursor off", "cursor on", "cursor off", "text 1022 'ZT7410C'",
                                 "text 1023 '  1M'", "text 1024 'Astable'", "text 1025 'Micro'", "text 1026 'Standard'",
                                 "message Read data not equal Program data!"}));
}

TEST_F(ConfigRegisterPanel, ReadWithResetLowByHandLeavesResetHighButTheButtonsAlone) {
  StartPowered();
  Click(IDC_RESET_LO);
  Click(IDC_READ_DEVICE);
  EXPECT_EQ(kit->ResetLevel(), 1);
  EXPECT_TRUE(window.Checked(IDC_RESET_LO));
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(kit->ResetLevel(), 1);
  EXPECT_TRUE(window.Checked(IDC_RESET_LO));
}

TEST_F(ConfigRegisterPanel, UpdateShowsSevenHyphens) {
  Start();
  const int writes = kit->Counts().writes;
  Click(IDC_UPDATE);
  EXPECT_EQ(window.Text(IDC_PART_TYPE), "-------");
  EXPECT_EQ(kit->Counts().writes, writes);
}

}  // namespace
}  // namespace quillon::test
