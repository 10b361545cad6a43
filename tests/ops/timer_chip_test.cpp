#include "chip/timer_chip.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/sim_rig.h"
#include "tests/support/recording_reporter.h"

namespace quillon::test {
namespace {

class CountingCursor final : public WaitCursor {
 public:
  void Begin() override {
    ++begins;
    ++depth;
  }
  void End() override {
    ++ends;
    --depth;
  }
  int begins = 0, ends = 0, depth = 0;
};

// The chip operations on a simulated kit, supply on.
struct ChipFixture {
  explicit ChipFixture(SimKitOptions options = {}, bool powerOn = true) : rig(messages, options, cursor) {
    rig.Start(powerOn);
  }
  RecordingReporter messages;
  CountingCursor cursor;
  SimRig rig;
  TimerChip& chip = rig.chip;
};

TEST(TimerChip, ReadWithPowerOffTouchesNothing) {
  ChipFixture f({}, /*powerOn=*/false);
  const int writes = f.rig.kit.Counts().writes;
  ConfigReadout readout;
  readout.PartTypeText = "kept";
  EXPECT_EQ(f.chip.ReadDevice(readout), ChipResult::PowerOff);
  EXPECT_EQ(f.chip.ProgramDevice(readout), ChipResult::PowerOff);
  EXPECT_EQ(f.rig.kit.Counts().writes, writes);
  EXPECT_EQ(f.cursor.begins, 0);
  EXPECT_EQ(readout.PartTypeText, "kept");
  EXPECT_TRUE(f.rig.frames.ReadBits.empty());
}

TEST(TimerChip, ReadDecodesTheChipAndSetsThePartFlag) {
  ChipFixture f({.internalCap = true, .config = 0x3B});
  ConfigReadout r;
  ASSERT_EQ(f.chip.ReadDevice(r), ChipResult::Done);
  EXPECT_EQ(f.chip.LastReadCount, 2);  // a stable chip agrees at once
  EXPECT_EQ(r.PartTypeText, "ZT7410C");
  EXPECT_EQ(r.CounterText, "  1K");
  EXPECT_EQ(r.OpModeText, "Mono   ");
  EXPECT_EQ(r.PowerModeText, "Low  ");
  EXPECT_EQ(r.TripLevelText, "Low Volt");
  EXPECT_EQ(f.chip.HasInternalCap, 1);
  EXPECT_EQ(f.chip.ConfigByte, 0);  // reading never changes what will be programmed
  EXPECT_EQ(f.rig.pins.Levels.ResetLevel, 1);
  EXPECT_EQ(f.cursor.begins, 1);
  EXPECT_EQ(f.cursor.depth, 0);
  EXPECT_EQ(f.rig.clock.SleptMs() % 50, 0);
}

TEST(TimerChip, ReadsThatNeverAgreeStopAfterTen) {
  SimKitOptions options;
  options.configFaults.flickerMask = 0x01;
  ChipFixture f(options);
  ConfigReadout r;
  ASSERT_EQ(f.chip.ReadDevice(r), ChipResult::Done);
  EXPECT_EQ(f.chip.LastReadCount, 10);
  EXPECT_TRUE(f.messages.messages.empty());
}

TEST(TimerChip, ProgramWritesTheChoicesAndVerifies) {
  ChipFixture f({.internalCap = true});
  f.chip.ChooseCounter(6);
  f.chip.ChooseMonostable(true);
  f.chip.ChooseLowPower(true);
  f.chip.ChooseLowTrip(true);
  f.chip.ChooseLowPower(false);  // each choice keeps the other groups' bits
  EXPECT_EQ(f.chip.ConfigByte, 0x2E);
  ConfigReadout r;
  // Bit 7 reads back set on a ZT7410C and does not count as a difference.
  EXPECT_EQ(f.chip.ProgramDevice(r), ChipResult::Done);
  EXPECT_EQ(f.rig.kit.Config(), 0xAE);
  EXPECT_EQ(r.CounterText, "  1M");
  EXPECT_EQ(r.PowerModeText, "Micro");
  EXPECT_EQ(f.cursor.begins, 2);
  EXPECT_EQ(f.cursor.depth, 0);
}

TEST(TimerChip, ProgramReportsAStuckBit) {
  SimKitOptions options;
  options.configFaults.stuckMask = 0x40;
  options.configFaults.stuckValue = 0x40;
  ChipFixture f(options);
  ConfigReadout r;
  EXPECT_EQ(f.chip.ProgramDevice(r), ChipResult::VerifyFailed);
  EXPECT_EQ(f.chip.ConfigByte, 0);
}

struct TrimCase {
  int value;
  std::uint8_t code;
  const char* shown;
};

TEST(TimerChip, TrimProgramWritesValuePlusOffsetAndReadsItBack) {
  const TrimCase cases[] = {{0, 127, "   0"}, {-127, 0, "-127"}, {127, 254, " 127"}, {-5, 122, "  -5"}};
  for (const TrimCase& c : cases) {
    ChipFixture f({.internalCap = true, .trim = 200}, /*powerOn=*/true);
    f.chip.TrimValue = c.value;
    std::string shown;
    EXPECT_EQ(f.chip.TrimProgram(shown), ChipResult::Done) << c.value;
    EXPECT_EQ(f.rig.kit.Trim(), c.code) << c.value;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(f.chip.HasInternalCap, 1);
    EXPECT_EQ(f.cursor.depth, 0);
  }
}

TEST(TimerChip, TrimReadShowsCodeMinusOffset) {
  const TrimCase cases[] = {{0, 127, "   0"}, {0, 0, "-127"}, {0, 255, " 128"}};
  for (const TrimCase& c : cases) {
    ChipFixture f({.internalCap = true, .trim = c.code}, /*powerOn=*/true);
    EXPECT_EQ(f.chip.TrimRead(), c.shown);
  }
}

TEST(TimerChip, TrimProgramOnAPartWithoutTheCapacitorWritesNothing) {
  ChipFixture f({.internalCap = false, .trim = 127});
  f.chip.HasInternalCap = 1;
  f.chip.TrimValue = -127;
  std::string shown = "kept";
  EXPECT_EQ(f.chip.TrimProgram(shown), ChipResult::NoInternalCap);
  EXPECT_EQ(f.chip.HasInternalCap, 0);
  EXPECT_EQ(f.rig.kit.Chip().Stores(), 0);
  EXPECT_EQ(f.rig.kit.Trim(), 127);
  EXPECT_EQ(shown, "kept");
  EXPECT_EQ(f.cursor.begins, 1);
  EXPECT_EQ(f.cursor.depth, 0);
}

TEST(TimerChip, TrimProgramReportsAStuckTrimBit) {
  SimKitOptions options;
  options.trimFaults.stuckMask = 0x01;
  options.trimFaults.stuckValue = 0x00;
  ChipFixture f(options);
  f.chip.TrimValue = 0;  // code 127 has bit 0 set
  std::string shown;
  EXPECT_EQ(f.chip.TrimProgram(shown), ChipResult::VerifyFailed);
  EXPECT_EQ(shown, "  -1");
}

// A write failing part way through any operation ends it with LinkFailed,
// the wait cursor ended, nothing more on the bus and the registers holding
// their old or their new value.
TEST(TimerChip, AWriteFailureEndsEachOperationWithLinkFailed) {
  struct Case {
    const char* name;
    int failingWrite;  // counted from the first write of the kit
    std::function<ChipResult(TimerChip&)> run;
  };
  const Case cases[] = {
      {"read", 40, [](TimerChip& c) { ConfigReadout r; return c.ReadDevice(r); }},
      {"program, mid frame", 60, [](TimerChip& c) { c.ChooseCounter(5); ConfigReadout r; return c.ProgramDevice(r); }},
      {"program, read-back", 230, [](TimerChip& c) { c.ChooseCounter(5); ConfigReadout r; return c.ProgramDevice(r); }},
      {"trim, part check", 30, [](TimerChip& c) { std::string t; return c.TrimProgram(t); }},
      {"trim, write frame", 250, [](TimerChip& c) { c.TrimValue = 40; std::string t; return c.TrimProgram(t); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimKitOptions options;
    options.config = 0x02;
    options.trim = 10;
    options.faults.writes.at = 10 + c.failingWrite;  // past the start-up and the supply
    ChipFixture f(options);
    EXPECT_EQ(c.run(f.chip), ChipResult::LinkFailed);
    EXPECT_TRUE(f.rig.session.LinkFailed());
    EXPECT_EQ(f.rig.session.Failure().message, "Error writing data to target.");
    EXPECT_TRUE(f.messages.messages.empty());
    EXPECT_GE(f.cursor.begins, 1);
    EXPECT_EQ(f.cursor.depth, 0);
    const int writes = f.rig.kit.Counts().writes;
    f.rig.session.Close();
    EXPECT_EQ(f.rig.kit.Counts().writes, writes);
    EXPECT_TRUE(f.rig.kit.Config() == 0x82 || f.rig.kit.Config() == 0x85) << int(f.rig.kit.Config());
    EXPECT_TRUE(f.rig.kit.Trim() == 10 || f.rig.kit.Trim() == 167) << int(f.rig.kit.Trim());
  }
}

TEST(TimerChip, NegPulseEndsHigh) {
  ChipFixture f;
  f.rig.pins.SetTrigB(0);
  NegPulse(f.rig.pins);
  EXPECT_EQ(f.rig.pins.Levels.TrigLevel, 1);
  EXPECT_EQ(f.rig.kit.TrigLevel(), 1);
}

}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {

// A part check whose sample of bit 7 failed repeats bit 6: a ZT7410 with
// bit 6 set would pass for a ZT7410C. Nothing may be written on that.
TEST(TimerChip, TrimProgramWritesNothingWhenThePartCheckMissedASample) {
  SimKitOptions options;
  options.internalCap = false;
  options.config = 0x40;
  options.trim = 33;
  options.faults.pinReads.at = 8;  // the part check's sample of bit 7
  ChipFixture f(options);
  f.chip.HasInternalCap = 1;
  f.chip.TrimValue = 50;
  std::string shown = "unchanged";
  EXPECT_EQ(f.chip.TrimProgram(shown), ChipResult::BusFailed);
  EXPECT_EQ(f.rig.kit.Trim(), 33);
  EXPECT_EQ(f.rig.kit.Chip().Stores(), 0);
  EXPECT_EQ(shown, "unchanged");
  EXPECT_EQ(f.chip.FailedBusCalls(), 1);
  EXPECT_EQ(f.messages.messages, std::vector<std::string>{"Error reading data bus in Bit-Bang mode."});
  EXPECT_EQ(f.cursor.depth, 0);
}

// A bus that refuses every bit-mode change never reaches the chip: the
// operation must not pass for a success.
TEST(TimerChip, AnOperationTellsHowManyOfItsBusCallsFailed) {
  SimKitOptions options;
  options.faults.bitModes.always = true;
  ChipFixture f(options);
  ConfigReadout r;
  f.chip.ChooseCounter(0);
  f.chip.ProgramDevice(r);
  EXPECT_GT(f.chip.FailedBusCalls(), 100);

  ChipFixture good;
  good.chip.ProgramDevice(r);
  EXPECT_EQ(good.chip.FailedBusCalls(), 0);
}

}  // namespace
}  // namespace quillon::test
