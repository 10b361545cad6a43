// The frames against the simulated kit: what a write frame stores is what
// the next read frame returns, and the chip's refusals show as they should.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/config_register.h"
#include "sim/fault_driver.h"
#include "tests/support/bus_chain.h"

namespace quillon::test {
namespace {

struct RoundTripCase {
  ChipPart part;
  int address;
  int data;      // as given to the write frame
  int readBack;  // what the read frame returns
};

TEST(FramesOnSimKit, WriteThenReadReturnsWhatWasWritten) {
  const RoundTripCase cases[] = {
      // Configuration: bits 0 to 6 as written, bit 7 from the part.
      {ChipPart::ZT7410C, kConfigRegister, 0x00, 0x80},
      {ChipPart::ZT7410C, kConfigRegister, 0x3A, 0xBA},
      {ChipPart::ZT7410C, kConfigRegister, 0x7F, 0xFF},
      {ChipPart::ZT7410C, kConfigRegister, 0x80, 0x80},
      {ChipPart::ZT7410, kConfigRegister, 0x00, 0x00},
      {ChipPart::ZT7410, kConfigRegister, 0xFF, 0x7F},
      {ChipPart::ZT7410, kConfigRegister, 0x15, 0x15},
      // Trim: all eight bits; only the low byte of the argument travels.
      {ChipPart::ZT7410C, kTrimRegister, 0, 0},
      {ChipPart::ZT7410C, kTrimRegister, 127, 127},
      {ChipPart::ZT7410C, kTrimRegister, 254, 254},
      {ChipPart::ZT7410C, kTrimRegister, 255, 255},
      {ChipPart::ZT7410C, kTrimRegister, -1, 255},
      {ChipPart::ZT7410C, kTrimRegister, 300, 44},
      {ChipPart::ZT7410, kTrimRegister, 0x55, 0x55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << NameOf(c.part) << " register " << c.address << " data " << c.data);
    // Start from the complement, so that every bit has to change.
    SimChain rig({.internalCap = c.part == ChipPart::ZT7410C,
                  .config = static_cast<std::uint8_t>(~c.readBack),
                  .trim = static_cast<std::uint8_t>(~c.readBack)});
    ASSERT_TRUE(rig.Start());
    rig.frames.WriteFrame(c.address, kOpcodeWrite, c.data);
    EXPECT_EQ(rig.kit.Chip().Stores(), 1);
    EXPECT_EQ(rig.frames.ReadFrame(c.address, kOpcodeRead), c.readBack);
    EXPECT_TRUE(rig.pins.TakeReport().notices.Empty());
  }
}

TEST(FramesOnSimKit, ReadFrameTakesBitIFromTheIthSample) {
  SimChain rig({.internalCap = true, .config = 0x03});  // bits 0, 1 and 7
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(rig.frames.ReadFrame(kConfigRegister, kOpcodeRead), 131);
}

TEST(FramesOnSimKit, UnpoweredChipAnswersNothingAndStoresNothing) {
  SimChain rig({.internalCap = true, .config = 0x2D, .trim = 200});
  ASSERT_TRUE(rig.Start(/*powerOn=*/false));
  EXPECT_EQ(rig.frames.ReadFrame(kConfigRegister, kOpcodeRead), 0x00);
  rig.frames.WriteFrame(kTrimRegister, kOpcodeWrite, 5);
  EXPECT_EQ(rig.kit.Chip().Stores(), 0);

  rig.pins.SetPower(1);
  EXPECT_EQ(rig.frames.ReadFrame(kTrimRegister, kOpcodeRead), 200);
  EXPECT_TRUE(rig.pins.TakeReport().notices.Empty());
}

TEST(FramesOnSimKit, RegistersSurviveAPowerCycle) {
  SimChain rig;
  ASSERT_TRUE(rig.Start());
  rig.frames.WriteFrame(kConfigRegister, kOpcodeWrite, 0x21);
  rig.frames.WriteFrame(kTrimRegister, kOpcodeWrite, 17);
  rig.pins.SetPower(0);
  rig.pins.LinkReset();
  rig.pins.SetPower(1);
  EXPECT_EQ(rig.frames.ReadFrame(kConfigRegister, kOpcodeRead), 0xA1);
  EXPECT_EQ(rig.frames.ReadFrame(kTrimRegister, kOpcodeRead), 17);
}

TEST(FramesOnSimKit, ProgrammingPulseLastsExactlyTheWait) {
  // On a manual clock the pulse is the 100 ms sleep and nothing else, so a
  // chip that needs 100 ms takes it and one that needs a microsecond more
  // stores nothing.
  struct Case {
    std::int64_t minimumMicros;
    bool stored;
  };
  for (const Case c : {Case{20'000, true}, Case{100'000, true}, Case{100'001, false}, Case{150'000, false}}) {
    SCOPED_TRACE(c.minimumMicros);
    SimChain rig({.trim = 9, .programPulseMinMicros = c.minimumMicros});
    ASSERT_TRUE(rig.Start());
    rig.frames.WriteFrame(kTrimRegister, kOpcodeWrite, 99);
    EXPECT_EQ(rig.kit.Chip().Stores(), c.stored ? 1 : 0);
    EXPECT_EQ(rig.kit.Chip().RejectedPulses(), c.stored ? 0 : 1);
    EXPECT_EQ(rig.frames.ReadFrame(kTrimRegister, kOpcodeRead), c.stored ? 99 : 9);
  }
}

TEST(FramesOnSimKit, LinesSetLowByHandDoNotDisturbTheAccess) {
  for (int trig : {0, 1}) {
    for (int reset : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "trig " << trig << " reset " << reset);
      SimChain rig;
      ASSERT_TRUE(rig.Start());
      rig.pins.SetTrigB(trig);
      rig.pins.SetResetB(reset);
      rig.frames.WriteFrame(kConfigRegister, kOpcodeWrite, 0x2C);
      EXPECT_EQ(rig.frames.ReadFrame(kConfigRegister, kOpcodeRead), 0xAC);
      EXPECT_EQ(rig.kit.TrigLevel(), trig);
      EXPECT_EQ(rig.kit.ResetLevel(), reset);
      EXPECT_EQ(rig.kit.EnableLevel(), 1);
      EXPECT_FALSE(rig.kit.Chip().AccessOpen());
    }
  }
}

TEST(FramesOnSimKit, OneFailedSampleRepeatsThePreviousBit) {
  ManualClock clock;
  SimKit kit({.internalCap = true, .config = 0x01}, clock);  // reads 1,0,0,0,0,0,0,1
  FaultDriver faulty(kit, {.pinReads = {.at = 2}});
  BusChain chain(faulty, clock);
  ASSERT_TRUE(chain.Open());
  chain.pins.LinkStart();
  chain.pins.SetPower(1);
  ASSERT_TRUE(chain.pins.TakeReport().notices.Empty());
  EXPECT_EQ(chain.frames.ReadFrame(kConfigRegister, kOpcodeRead), 0x83) << "bit 1 repeats bit 0";
  const BusReport report = chain.pins.TakeReport();
  EXPECT_EQ(report.notices.Texts(), std::vector<std::string>{"Error reading data bus in Bit-Bang mode."});
  EXPECT_EQ(report.refusedCalls, 1);
}

TEST(FramesOnSimKit, BoardPulledOutMidWriteStoresNothing) {
  ManualClock clock;
  SimKit kit({.trim = 50}, clock);
  // The link start makes 8 writes and switching the supply on 2 more; the
  // write frame's 100th write falls among its data bits.
  FaultDriver faulty(kit, {.writes = {.at = 8 + 2 + 100}});
  BusChain chain(faulty, clock);
  ASSERT_TRUE(chain.Open());
  chain.pins.LinkStart();
  chain.pins.SetPower(1);
  chain.frames.WriteFrame(kTrimRegister, kOpcodeWrite, 200);
  EXPECT_TRUE(chain.pins.LinkFailed());
  EXPECT_EQ(kit.Counts().writes, 8 + 2 + 99);
  EXPECT_TRUE(kit.Chip().AccessOpen()) << "left open, as the board left it";
  EXPECT_EQ(kit.Chip().Stores(), 0);
  EXPECT_EQ(kit.Trim(), 50);
}

TEST(FramesOnSimKit, ReadsThatNeverAgreeAlternate) {
  SimChain rig({.trim = 0x40, .trimFaults = {.flickerMask = 0x01}});
  ASSERT_TRUE(rig.Start());
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(rig.frames.ReadFrame(kTrimRegister, kOpcodeRead));
  EXPECT_EQ(seen, (std::vector<int>{0x41, 0x40, 0x41, 0x40}));
}

}  // namespace
}  // namespace quillon::test
