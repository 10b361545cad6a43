#include "chip/timer_chip.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chip/config_decode.h"
#include "chip/trim_text.h"
#include "tests/support/outcome_print.h"
#include "tests/support/sim_rig.h"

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
  explicit ChipFixture(SimKitOptions options = {}, bool powerOn = true) : rig(options, cursor) {
    started = rig.Start(powerOn).Succeeded();
  }
  CountingCursor cursor;
  SimRig rig;
  TimerChip& chip = rig.chip;
  bool started = false;
};

using Texts = std::vector<std::string>;

// The read-out as the panel shows it, from the byte a read gave.
ConfigReadout Shown(const std::optional<RegisterRead>& read) {
  return read ? FormatConfig(ConfigRegister::Decode(read->byte)) : ConfigReadout{};
}

TEST(TimerChip, ReadWithPowerOffTouchesNothing) {
  ChipFixture f({}, /*powerOn=*/false);
  ASSERT_TRUE(f.started);
  const int writes = f.rig.kit.Counts().writes;
  const auto read = f.chip.ReadDevice();
  EXPECT_EQ(read.result, Result::PowerOff);
  EXPECT_FALSE(read.value.has_value());
  EXPECT_EQ(read.notices.Texts(), Texts{"Turn Device Power ON first !"});
  const auto program = f.chip.ProgramDevice(0x15);
  EXPECT_EQ(program.result, Result::PowerOff);
  EXPECT_FALSE(program.value.readBack.has_value());
  EXPECT_EQ(program.notices.Texts(), Texts{"Turn Device Power ON first !"});
  EXPECT_EQ(f.rig.kit.Counts().writes, writes);
  EXPECT_EQ(f.cursor.begins, 0);
}

TEST(TimerChip, ReadDecodesTheChipAndSetsThePartFlag) {
  ChipFixture f({.internalCap = true, .config = 0x3B});
  const auto read = f.chip.ReadDevice();
  ASSERT_EQ(read.result, Result::Done);
  ASSERT_TRUE(read.value.has_value());
  EXPECT_EQ(read.value->byte, 0xBB);
  EXPECT_EQ(read.value->reads, 2);  // a stable chip agrees at once
  EXPECT_TRUE(read.value->agreed);
  const ConfigReadout r = Shown(read.value);
  EXPECT_EQ(r.PartTypeText, "ZT7410C");
  EXPECT_EQ(r.CounterText, "  1K");
  EXPECT_EQ(r.OpModeText, "Mono   ");
  EXPECT_EQ(r.PowerModeText, "Low  ");
  EXPECT_EQ(r.TripLevelText, "Low Volt");
  EXPECT_EQ(r.HasInternalCap, 1);
  EXPECT_TRUE(read.notices.Empty());
  EXPECT_EQ(f.rig.pins.Levels().ResetLevel, 1);
  EXPECT_EQ(f.cursor.begins, 1);
  EXPECT_EQ(f.cursor.depth, 0);
  EXPECT_EQ(f.rig.clock.SleptMs() % 50, 0);
}

TEST(TimerChip, ReadsThatNeverAgreeStopAfterTen) {
  SimKitOptions options;
  options.configFaults.flickerMask = 0x01;
  ChipFixture f(options);
  const auto read = f.chip.ReadDevice();
  ASSERT_EQ(read.result, Result::Done);
  ASSERT_TRUE(read.value.has_value());
  EXPECT_EQ(read.value->reads, 10);
  EXPECT_FALSE(read.value->agreed);
  EXPECT_TRUE(read.notices.Empty());
}

TEST(TimerChip, ProgramWritesTheChoicesAndVerifies) {
  ChipFixture f({.internalCap = true});
  const ConfigRegister choices{.counter = Counter::X1M, .mode = OpMode::Monostable, .power = PowerMode::Micro,
                               .trip = TripLevels::Low};
  ASSERT_EQ(choices.Encode(), 0x2E);
  // Bit 7 reads back set on a ZT7410C and does not count as a difference.
  const auto program = f.chip.ProgramDevice(choices.Encode());
  EXPECT_EQ(program.result, Result::Done);
  EXPECT_TRUE(program.notices.Empty());
  EXPECT_EQ(program.value.programmed, 0x2E);
  ASSERT_TRUE(program.value.readBack.has_value());
  EXPECT_EQ(program.value.readBack->byte, 0xAE);
  EXPECT_EQ(f.rig.kit.Config(), 0xAE);
  const ConfigReadout r = Shown(program.value.readBack);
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
  const auto program = f.chip.ProgramDevice(0x00);
  EXPECT_EQ(program.result, Result::VerifyFailed);
  EXPECT_EQ(program.notices.Texts(), Texts{"Read data not equal Program data!"});
  ASSERT_TRUE(program.value.readBack.has_value());
  EXPECT_EQ(program.value.readBack->byte & 0x7F, 0x40);
}

struct TrimCase {
  int value;
  std::uint8_t code;
  const char* shown;
};

TEST(TimerChip, TrimProgramWritesValuePlusOffsetAndReadsItBack) {
  const TrimCase cases[] = {{0, 127, "   0"}, {-127, 0, "-127"}, {127, 254, " 127"}, {-5, 122, "  -5"}};
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.value);
    ChipFixture f({.internalCap = true, .trim = 200}, /*powerOn=*/true);
    const auto trim = f.chip.TrimProgram(c.value);
    EXPECT_EQ(trim.result, Result::Done);
    EXPECT_TRUE(trim.notices.Empty());
    EXPECT_EQ(trim.value.value, c.value);
    EXPECT_EQ(trim.value.code, c.code);
    EXPECT_EQ(f.rig.kit.Trim(), c.code);
    ASSERT_TRUE(trim.value.readBack.has_value());
    EXPECT_EQ(FormatTrim(trim.value.readBack->byte - 127), c.shown);
    EXPECT_EQ(trim.value.internalCap, std::optional<bool>(true));
    EXPECT_EQ(f.cursor.depth, 0);
  }
}

TEST(TimerChip, TrimProgramHoldsTheValueWithinRange) {
  const TrimCase cases[] = {{128, 254, " 127"}, {-1000, 0, "-127"}};
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.value);
    ChipFixture f({.internalCap = true, .trim = 200});
    const auto trim = f.chip.TrimProgram(c.value);
    EXPECT_EQ(trim.result, Result::Done);
    EXPECT_EQ(trim.value.code, c.code);
    EXPECT_EQ(FormatTrim(trim.value.value), c.shown);
    EXPECT_EQ(f.rig.kit.Trim(), c.code);
  }
}

TEST(TimerChip, TrimReadShowsCodeMinusOffset) {
  const TrimCase cases[] = {{0, 127, "   0"}, {0, 0, "-127"}, {0, 255, " 128"}};
  for (const TrimCase& c : cases) {
    ChipFixture f({.internalCap = true, .trim = c.code}, /*powerOn=*/true);
    const auto read = f.chip.TrimRead();
    EXPECT_EQ(read.result, Result::Done);
    ASSERT_TRUE(read.value.has_value());
    EXPECT_EQ(FormatTrim(read.value->byte - 127), c.shown);
  }
}

TEST(TimerChip, TrimProgramOnAPartWithoutTheCapacitorWritesNothing) {
  ChipFixture f({.internalCap = false, .trim = 127});
  const auto trim = f.chip.TrimProgram(-127);
  EXPECT_EQ(trim.result, Result::NoInternalCap);
  EXPECT_EQ(trim.notices.Texts(), Texts{"Device has no 'C' suffix\r\n for internal CAP."});
  EXPECT_EQ(trim.value.internalCap, std::optional<bool>(false));
  EXPECT_FALSE(trim.value.readBack.has_value());
  EXPECT_EQ(f.rig.kit.Chip().Stores(), 0);
  EXPECT_EQ(f.rig.kit.Trim(), 127);
  EXPECT_EQ(f.cursor.begins, 1);
  EXPECT_EQ(f.cursor.depth, 0);
}

TEST(TimerChip, TrimProgramReportsAStuckTrimBit) {
  SimKitOptions options;
  options.trimFaults.stuckMask = 0x01;
  options.trimFaults.stuckValue = 0x00;
  ChipFixture f(options);
  const auto trim = f.chip.TrimProgram(0);  // code 127 has bit 0 set
  EXPECT_EQ(trim.result, Result::VerifyFailed);
  EXPECT_EQ(trim.notices.Texts(), Texts{"Read data not equal Program data!"});
  ASSERT_TRUE(trim.value.readBack.has_value());
  EXPECT_EQ(FormatTrim(trim.value.readBack->byte - 127), "  -1");
}

// What any operation's outcome says, whatever its value.
struct Said {
  Result result;
  Notices notices;
  std::optional<LinkFailure> linkFailure;
};

template <typename Value>
Said Of(const Outcome<Value>& o) {
  return {o.result, o.notices, o.linkFailure};
}

// A write failing part way through any operation ends it with LinkFailed,
// the wait cursor ended, nothing more on the bus and the registers holding
// their old or their new value.
TEST(TimerChip, AWriteFailureEndsEachOperationWithLinkFailed) {
  struct Case {
    const char* name;
    int failingWrite;  // counted from the first write of the kit
    std::function<Said(TimerChip&)> run;
  };
  const Case cases[] = {
      {"read", 40, [](TimerChip& c) { return Of(c.ReadDevice()); }},
      {"program, mid frame", 60, [](TimerChip& c) { return Of(c.ProgramDevice(0x05)); }},
      {"program, read-back", 230, [](TimerChip& c) { return Of(c.ProgramDevice(0x05)); }},
      {"trim, part check", 30, [](TimerChip& c) { return Of(c.TrimProgram(0)); }},
      {"trim, write frame", 250, [](TimerChip& c) { return Of(c.TrimProgram(40)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimKitOptions options;
    options.config = 0x02;
    options.trim = 10;
    options.faults.writes.at = 10 + c.failingWrite;  // past the start-up and the supply
    ChipFixture f(options);
    const Said said = c.run(f.chip);
    EXPECT_EQ(said.result, Result::LinkFailed);
    EXPECT_TRUE(f.rig.session.LinkFailed());
    ASSERT_TRUE(said.linkFailure.has_value());
    EXPECT_EQ(said.linkFailure->message, "Error writing data to target.");
    EXPECT_EQ(said.notices.Texts(), Texts{"Error writing data to target."});
    EXPECT_GE(f.cursor.begins, 1);
    EXPECT_EQ(f.cursor.depth, 0);
    const int writes = f.rig.kit.Counts().writes;
    EXPECT_EQ(f.rig.session.Close().result, Result::LinkFailed);
    EXPECT_EQ(f.rig.kit.Counts().writes, writes);
    EXPECT_TRUE(f.rig.kit.Config() == 0x82 || f.rig.kit.Config() == 0x85) << int(f.rig.kit.Config());
    EXPECT_TRUE(f.rig.kit.Trim() == 10 || f.rig.kit.Trim() == 167) << int(f.rig.kit.Trim());
  }
}

TEST(TimerChip, NegPulseEndsHigh) {
  ChipFixture f;
  EXPECT_EQ(f.chip.SetTrigB(0).result, Result::Done);
  EXPECT_EQ(f.chip.Levels().TrigLevel, 0);
  EXPECT_EQ(f.rig.kit.TrigLevel(), 0);
  const Outcome<> pulse = f.chip.NegPulse();
  EXPECT_EQ(pulse.result, Result::Done);
  EXPECT_TRUE(pulse.notices.Empty());
  EXPECT_EQ(f.chip.Levels().TrigLevel, 1);
  EXPECT_EQ(f.rig.kit.TrigLevel(), 1);
}

// The pins as the user drives them: each operation changes its own line.
TEST(TimerChip, EachPinOperationDrivesItsOwnLine) {
  ChipFixture f({}, /*powerOn=*/false);
  EXPECT_EQ(f.chip.SetPower(1).result, Result::Done);
  EXPECT_TRUE(f.rig.kit.Powered());
  EXPECT_EQ(f.chip.SetResetB(0).result, Result::Done);
  EXPECT_EQ(f.rig.kit.ResetLevel(), 0);
  EXPECT_EQ(f.rig.kit.TrigLevel(), 1);
  EXPECT_EQ(f.chip.SetResetB(1).result, Result::Done);
  EXPECT_EQ(f.rig.kit.ResetLevel(), 1);
  EXPECT_EQ(f.chip.SetPower(0).result, Result::Done);
  EXPECT_FALSE(f.rig.kit.Powered());
  EXPECT_EQ(f.chip.Levels().PowerOn, 0);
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
  const auto trim = f.chip.TrimProgram(50);
  EXPECT_EQ(trim.result, Result::BusRefused);
  EXPECT_EQ(f.rig.kit.Trim(), 33);
  EXPECT_EQ(f.rig.kit.Chip().Stores(), 0);
  EXPECT_FALSE(trim.value.internalCap.has_value()) << "the part stays unknown";
  EXPECT_FALSE(trim.value.readBack.has_value());
  EXPECT_EQ(trim.refusedCalls, 1);
  EXPECT_EQ(trim.notices.Texts(), Texts{"Error reading data bus in Bit-Bang mode."});
  EXPECT_EQ(f.cursor.depth, 0);
}

// A bus that refuses every bit-mode change never reaches the chip: the
// operation must not pass for a success.
TEST(TimerChip, AnOperationTellsHowManyOfItsBusCallsFailed) {
  SimKitOptions options;
  options.faults.bitModes.always = true;
  ChipFixture f(options);
  EXPECT_EQ(f.chip.SetPower(1).result, Result::BusRefused);  // the start stopped short of it
  const auto refused = f.chip.ProgramDevice(0x00);
  EXPECT_GT(refused.refusedCalls, 100);
  EXPECT_EQ(refused.result, Result::BusRefused);

  ChipFixture good;
  const auto done = good.chip.ProgramDevice(0x00);
  EXPECT_EQ(done.refusedCalls, 0);
  EXPECT_EQ(done.result, Result::Done);
}

}  // namespace
}  // namespace quillon::test
