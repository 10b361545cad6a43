// The panel driven as a user drives it, on the simulated kit: power, Read
// Device, the settings and Program Device, the trim panel and the pins.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "app/dialog/controls.h"
#include "app/quillon_dlg.h"
#include "chip/chip_messages.h"
#include "tests/app/sim_panel.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

struct Panel : CreatedSimPanel {
  // Types into the trim entry and leaves it.
  void TypeTrim(const QString& text) {
    auto* entry = qobject_cast<QLineEdit*>(Item(IDC_TRIM_ENTRY));
    entry->selectAll();
    QTest::keyClick(entry, Qt::Key_Backspace);
    QTest::keyClicks(entry, text);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(entry, &leave);
  }
  void Spin(int id, bool up) { qobject_cast<UpDownCtrl*>(Item(id))->Step(up); }
  void ShowAndRepaint() {
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->repaint();
  }
  bool TrimPanelShown() const { return Item(IDC_TRIM_ENTRY)->isVisible(); }
};

TEST_F(Panel, ReadAndProgramWithPowerOffOnlyAsk) {
  Start();
  const SimKitCounts before = kit->Counts();
  Click(IDC_READ_DEVICE);
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(messages.messages, (std::vector<std::string>{kPowerOffMessage, kPowerOffMessage}));
  EXPECT_EQ(kit->Counts().writes, before.writes);
  EXPECT_EQ(kit->Counts().pinReads, before.pinReads);
  EXPECT_EQ(Text(IDC_PART_TYPE), "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Panel, ReadDeviceShowsEveryCounterCodeAndReadsAStableChipTwice) {
  Start({.internalCap = false});
  Click(IDC_POWER_ON);
  const char* counters[] = {"   1", "  10", " 100", "  1K", " 10K", "100K", "  1M", "   0"};
  for (int code = 0; code < 8; ++code) {
    kit->SetConfig(static_cast<std::uint8_t>(code | 0x28));
    const int readsBefore = kit->Chip().ReadAccesses(Zt7410Chip::kConfigAddress);
    Click(IDC_READ_DEVICE);
    EXPECT_EQ(kit->Chip().ReadAccesses(Zt7410Chip::kConfigAddress) - readsBefore, 2) << code;
    EXPECT_EQ(Text(IDC_COUNTER), counters[code]);
  }
  EXPECT_EQ(Text(IDC_PART_TYPE), "ZT7410 ");
  EXPECT_EQ(Text(IDC_OP_MODE), "Mono   ");
  EXPECT_EQ(Text(IDC_POWER_MODE), "Micro");
  EXPECT_EQ(Text(IDC_TRIP_LEVEL), "Low Volt");
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Panel, AChipThatNeverAgreesIsReadTenTimesWithoutAMessage) {
  SimKitOptions options;
  options.configFaults.flickerMask = 0x02;
  Start(options);
  Click(IDC_POWER_ON);
  Click(IDC_READ_DEVICE);
  EXPECT_EQ(kit->Chip().ReadAccesses(Zt7410Chip::kConfigAddress), 10);
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Panel, TheTrimPanelFollowsThePartRead) {
  Start({.internalCap = true});
  ShowAndRepaint();
  EXPECT_FALSE(TrimPanelShown());
  Click(IDC_POWER_ON);
  Click(IDC_READ_DEVICE);
  dlg->repaint();
  EXPECT_EQ(Text(IDC_PART_TYPE), "ZT7410C");
  EXPECT_TRUE(TrimPanelShown());
  EXPECT_FALSE(Item(IDC_UPDATE)->isVisible());

  // Trim Program finds no 'C' suffix on the next part: nothing is written
  // and the panel goes.
  SimKitOptions plain;
  plain.internalCap = false;
  SimKit other(plain, clock);
  kit->Chip() = other.Chip();
  const int stores = kit->Chip().Stores();
  Click(IDC_TRIM_PROGRAM);
  dlg->repaint();
  EXPECT_EQ(messages.messages, (std::vector<std::string>{kNoInternalCapMessage}));
  EXPECT_EQ(kit->Chip().Stores(), stores);
  EXPECT_FALSE(TrimPanelShown());
}

TEST_F(Panel, ProgramDeviceWritesTheChosenSettingsAndReadsThemBack) {
  Start({.internalCap = true});
  Click(IDC_POWER_ON);
  for (int id : {IDC_COUNTER_10K, IDC_MONOSTABLE, IDC_LOW_POWER, IDC_LOW_TRIP, IDC_MICRO_POWER}) Click(id);
  EXPECT_EQ(dlg->Panel().ConfigByte, 0x2C);
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(kit->Config(), 0xAC);  // bit 7 is the part's, and does not count
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(Text(IDC_COUNTER), " 10K");
  EXPECT_EQ(Text(IDC_OP_MODE), "Mono   ");
  EXPECT_TRUE(Checked(IDC_COUNTER_10K));
  EXPECT_TRUE(Checked(IDC_MICRO_POWER));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Panel, ProgramDeviceReportsAStuckBitAfterShowingTheReadBack) {
  SimKitOptions options;
  options.configFaults.stuckMask = 0x40;
  options.configFaults.stuckValue = 0x40;
  Start(options);
  Click(IDC_POWER_ON);
  Click(IDC_COUNTER_1M);
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(messages.messages, (std::vector<std::string>{kVerifyFailedMessage}));
  EXPECT_EQ(Text(IDC_COUNTER), "  1M");
  EXPECT_TRUE(Checked(IDC_COUNTER_1M));  // what was to be programmed stays chosen
}

struct TypedTrim {
  const char* typed;
  const char* shown;
};

TEST_F(Panel, TheTrimEntryParsesClampsAndKeepsThePreviousValue) {
  Start();
  const TypedTrim cases[] = {
      {"12abc", "  12"}, {"abc", "  12"},  {"", "  12"},          {"200", " 127"},
      {"-300", "-127"},  {"+", "-127"},    {"99999999999", " 127"}, {"-99999999999", "-127"},
      {"  7", "   7"},
  };
  for (const TypedTrim& c : cases) {
    TypeTrim(c.typed);
    EXPECT_EQ(Text(IDC_TRIM_ENTRY), c.shown) << '"' << c.typed << '"';
  }
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Panel, PresetsAndSpinsStepTheTrimWithinItsRange) {
  Start();
  Click(IDC_TRIM_PLUS_127);
  EXPECT_EQ(Text(IDC_TRIM_ENTRY), " 127");
  Spin(IDC_SPIN_1X, true);
  EXPECT_EQ(Text(IDC_TRIM_ENTRY), " 127");
  TypeTrim("120");
  Spin(IDC_SPIN_10X, true);
  EXPECT_EQ(Text(IDC_TRIM_ENTRY), " 127");
  TypeTrim("-120");
  Spin(IDC_SPIN_10X, false);
  EXPECT_EQ(Text(IDC_TRIM_ENTRY), "-127");
  Click(IDC_TRIM_ZERO);
  Spin(IDC_SPIN_1X, false);
  EXPECT_EQ(Text(IDC_TRIM_ENTRY), "  -1");
  Click(IDC_TRIM_MINUS_127);
  EXPECT_EQ(dlg->Panel().TrimValue, -127);
}

TEST_F(Panel, TrimProgramAndReadOnAPartWithTheCapacitor) {
  Start({.internalCap = true, .trim = 0});
  Click(IDC_TRIM_READ);  // no power test on this panel
  EXPECT_EQ(Text(IDC_TRIM_READOUT), "-127");
  Click(IDC_POWER_ON);
  TypeTrim("-5");
  Click(IDC_TRIM_PROGRAM);
  EXPECT_EQ(kit->Trim(), 122);
  EXPECT_EQ(Text(IDC_TRIM_READOUT), "  -5");
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

struct PinClick {
  int id;
  int power, reset, trig;  // the kit's levels afterwards
  int checkedAfter;        // the button that shows the new state
};

TEST_F(Panel, PinHandlersDriveTheLinesAndMarkTheirButtons) {
  Start();
  const PinClick clicks[] = {
      {IDC_POWER_ON, 1, 1, 1, IDC_POWER_ON},  {IDC_RESET_LO, 1, 0, 1, IDC_RESET_LO},
      {IDC_TRIG_LO, 1, 0, 0, IDC_TRIG_LO},    {IDC_NEG_PULSE, 1, 0, 1, IDC_TRIG_HI},
      {IDC_RESET_HI, 1, 1, 1, IDC_RESET_HI},  {IDC_TRIG_HI, 1, 1, 1, IDC_TRIG_HI},
      {IDC_POWER_OFF, 0, 1, 1, IDC_POWER_OFF}, {IDC_POWER_OFF, 0, 1, 1, IDC_POWER_OFF},
  };
  for (const PinClick& c : clicks) {
    const int writes = kit->Counts().writes;
    Click(c.id);
    SCOPED_TRACE(c.id);
    EXPECT_EQ(kit->Powered() ? 1 : 0, c.power);
    EXPECT_EQ(kit->ResetLevel(), c.reset);
    EXPECT_EQ(kit->TrigLevel(), c.trig);
    EXPECT_TRUE(Checked(c.checkedAfter));
    EXPECT_EQ(kit->Counts().writes - writes, c.id == IDC_NEG_PULSE ? 4 : 2);
  }
}

TEST_F(Panel, ReadWithResetLowByHandLeavesResetHighButTheButtonsAlone) {
  Start();
  Click(IDC_POWER_ON);
  Click(IDC_RESET_LO);
  Click(IDC_READ_DEVICE);
  EXPECT_EQ(kit->ResetLevel(), 1);
  EXPECT_TRUE(Checked(IDC_RESET_LO));
}

// A bus that refuses every bit-mode change: one user operation (the
// start-up among them) shows the message once, with how often it came in
// the detail; the main text stays.
TEST_F(Panel, EachMessageShowsOncePerOperationWithItsCount) {
  Start({.faults = {.bitModes = {.always = true}}});
  EXPECT_EQ(messages.messages, std::vector<std::string>{"Could not enable Bit-Bang mode."});
  EXPECT_EQ(messages.details, std::vector<std::string>{"This happened 5 times during this operation."});
  messages.messages.clear();
  messages.details.clear();
  Click(IDC_POWER_ON);
  Click(IDC_PROGRAM_DEVICE);
  ASSERT_EQ(messages.messages,
            (std::vector<std::string>{"Could not enable Bit-Bang mode.", "Could not enable Bit-Bang mode."}));
  EXPECT_EQ(messages.details[0], "");  // the supply's one pacing step: once
  EXPECT_EQ(messages.details[1].rfind("This happened ", 0), 0u) << messages.details[1];
  const int times = std::stoi(messages.details[1].substr(14));
  EXPECT_GT(times, 200);
  EXPECT_EQ(messages.details[1], "This happened " + std::to_string(times) + " times during this operation.");
}

}  // namespace
}  // namespace quillon::test
