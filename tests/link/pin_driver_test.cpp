#include "link/pin_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/bus_chain.h"
#include "tests/support/recording_driver.h"

namespace quillon::test {
namespace {

using Texts = std::vector<std::string>;

// Nothing refused, nothing failed, nothing to tell.
void ExpectClean(const BusReport& report) {
  EXPECT_EQ(report.notices.Texts(), Texts{});
  EXPECT_EQ(report.refusedCalls, 0);
  EXPECT_FALSE(report.failure.has_value());
  EXPECT_FALSE(report.linkDown);
}

// The messages of a span with their counts, e.g. "Could not enable Bit-Bang mode. x2".
std::vector<std::string> Counted(const Notices& notices) {
  std::vector<std::string> out;
  for (const Notice& n : notices) out.push_back(n.message.text + " x" + std::to_string(n.count));
  return out;
}

// A clock that notes each sleep among the driver's calls, so a trace shows
// where the sleeps fall between the bus calls. Nothing waits.
class TracingClock final : public Clock {
 public:
  explicit TracingClock(RecordingDriver& driver) : driver_(driver) {}
  std::int64_t NowMicros() const override { return now_; }
  void SleepMs(int milliseconds) override {
    driver_.calls.push_back({"Sleep", static_cast<std::uint32_t>(milliseconds)});
    now_ += std::int64_t{milliseconds} * 1000;
  }

 private:
  RecordingDriver& driver_;
  std::int64_t now_ = 0;
};

// The calls in short: W<byte> a write, M a bit-mode call with mask 0xF7 and
// mode 0xFF (M<mask><mode> for any other), G a sample, P<mask> a purge,
// S<ms> a sleep.
std::string Trace(const std::vector<Call>& calls) {
  std::string out;
  char item[32];
  for (const Call& c : calls) {
    if (c.name == "FT_Write") {
      std::snprintf(item, sizeof item, c.b == 1 ? "W%02X" : "W%02X/%u", c.a, c.b);
    } else if (c.name == "FT_SetBitMode") {
      std::snprintf(item, sizeof item, c.a == 0xF7 && c.b == 0xFF ? "M" : "M%02X%02X", c.a, c.b);
    } else if (c.name == "FT_GetBitMode") {
      std::snprintf(item, sizeof item, "G");
    } else if (c.name == "FT_Purge") {
      std::snprintf(item, sizeof item, "P%u", c.a);
    } else if (c.name == "Sleep") {
      std::snprintf(item, sizeof item, "S%u", c.a);
    } else {
      std::snprintf(item, sizeof item, "%s", c.name.c_str());
    }
    if (!out.empty()) out += ' ';
    out += item;
  }
  return out;
}

constexpr const char* kIdleSequence = "W00 M W80 M S50 W80 M W00 W00 M W80 W80 M W00";

// A pin driver bound to a recording driver, the device opened.
struct PinFixture : ::testing::Test {
  RecordingDriver driver;
  TracingClock clock{driver};
  BusChain chain{driver, clock};
  PinDriver& pins = chain.pins;

  void SetUp() override {
    ASSERT_TRUE(chain.Open());
    driver.ClearCalls();
  }

  // LinkStart, then forget its calls.
  void Idle() {
    pins.LinkStart();
    ExpectClean(pins.TakeReport());
    driver.ClearCalls();
  }

  // Runs an operation that must end the link; true when it did and no
  // later operation reached the bus or slept. The operation's report is
  // left in `failed`; the later ones must report the link down and nothing
  // else.
  bool EndsTheLink(const std::function<void()>& operation, BusReport& failed) {
    operation();
    failed = pins.TakeReport();
    if (!pins.LinkFailed()) return false;
    const std::size_t calls = driver.calls.size();
    pins.SetPower(1);
    pins.Toggle_D7(3);
    pins.ReadSense();
    pins.SleepMs(10);
    pins.LinkStart();
    pins.LinkShutdown();
    const BusReport later = pins.TakeReport();
    EXPECT_TRUE(later.linkDown);
    EXPECT_FALSE(later.failure.has_value()) << "the failure belongs to the span it happened in";
    EXPECT_TRUE(later.notices.Empty());
    EXPECT_EQ(later.refusedCalls, 0);
    return driver.calls.size() == calls;
  }
};

TEST_F(PinFixture, FirstLinkStartWritesTheIdleSequence) {
  pins.LinkStart();
  EXPECT_EQ(driver.Writes(), (std::vector<std::uint8_t>{0x00, 0x80, 0x80, 0x00, 0x00, 0x80, 0x80, 0x00}));
  EXPECT_EQ(driver.Count("FT_SetBitMode"), 5);
  for (const Call& c : driver.calls) {
    if (c.name == "FT_SetBitMode") {
      EXPECT_EQ(c.a, 0xF7u);
      EXPECT_EQ(c.b, 0xFFu);
    }
  }
  // Bit-mode calls before the 2nd byte, right after it (then the sleep), and
  // before the 4th, 6th and 8th.
  EXPECT_EQ(Trace(driver.calls), kIdleSequence);
  EXPECT_EQ(pins.PinLatch(), 0x00);
  EXPECT_EQ(pins.DirectionMask(), 0xF7);
  EXPECT_EQ(pins.Levels().PacingLevel, 0);
  EXPECT_EQ(pins.Levels().PowerOn, 0);
  EXPECT_EQ(pins.Levels().ResetLevel, 1);
  EXPECT_EQ(pins.Levels().TrigLevel, 1);
  EXPECT_EQ(pins.Levels().EnableLevel, 1);
  ExpectClean(pins.TakeReport());
}

TEST_F(PinFixture, NothingIsWrittenBeforeLinkStart) {
  EXPECT_EQ(pins.PinLatch(), 0x00);
  EXPECT_EQ(pins.DirectionMask(), 0x00);
  EXPECT_EQ(pins.Levels().ResetLevel, 1);
  EXPECT_EQ(pins.Levels().TrigLevel, 1);
  EXPECT_EQ(pins.Levels().EnableLevel, 0);
  EXPECT_TRUE(driver.calls.empty());
  ExpectClean(pins.TakeReport());
}

// One operation from the idle state (after LinkStart and `before`).
struct PinCase {
  const char* name;
  std::function<void(PinDriver&)> before;
  std::function<void(PinDriver&)> act;
  const char* trace;
  std::uint8_t latch;
  int PinLevels::*field;
  int level;
};

void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }

struct PinCases : PinFixture, ::testing::WithParamInterface<PinCase> {};

TEST_P(PinCases, WritesThroughAndPaces) {
  const PinCase& c = GetParam();
  Idle();
  if (c.before) c.before(pins);
  driver.ClearCalls();
  c.act(pins);
  EXPECT_EQ(Trace(driver.calls), c.trace);
  EXPECT_EQ(pins.PinLatch(), c.latch);
  EXPECT_EQ(pins.Levels().*c.field, c.level);
  EXPECT_EQ(pins.DirectionMask(), 0xF7);
  ExpectClean(pins.TakeReport());
}

const auto kNone = std::function<void(PinDriver&)>{};

INSTANTIATE_TEST_SUITE_P(
    Setters, PinCases,
    ::testing::Values(
        PinCase{"TrigLow", kNone, [](PinDriver& p) { p.SetTrigB(0); }, "W04 M W84", 0x84,
                &PinLevels::TrigLevel, 0},
        PinCase{"TrigLowWithD7High", [](PinDriver& p) { p.Toggle_D7(1); },
                [](PinDriver& p) { p.SetTrigB(0); }, "W84 M W04", 0x04, &PinLevels::TrigLevel, 0},
        PinCase{"TrigHighAgain", [](PinDriver& p) { p.SetTrigB(0); },
                [](PinDriver& p) { p.SetTrigB(1); }, "W80 M W00", 0x00, &PinLevels::TrigLevel, 1},
        PinCase{"PowerOn", kNone, [](PinDriver& p) { p.SetPower(1); }, "W02 M W82", 0x82,
                &PinLevels::PowerOn, 1},
        PinCase{"PowerOffAgain", [](PinDriver& p) { p.SetPower(1); },
                [](PinDriver& p) { p.SetPower(0); }, "W80 M W00", 0x00, &PinLevels::PowerOn, 0},
        PinCase{"ResetLow", kNone, [](PinDriver& p) { p.SetResetB(0); }, "W10 M W90", 0x90,
                &PinLevels::ResetLevel, 0},
        PinCase{"EnableLow", kNone, [](PinDriver& p) { p.SetEnable(0); }, "W20 M WA0", 0xA0,
                &PinLevels::EnableLevel, 0},
        // The same level again still costs a write and a pacing step.
        PinCase{"ResetHighWhenHigh", kNone, [](PinDriver& p) { p.SetResetB(1); }, "W00 M W80", 0x80,
                &PinLevels::ResetLevel, 1},
        PinCase{"PowerOffWhenOff", kNone, [](PinDriver& p) { p.SetPower(0); }, "W00 M W80", 0x80,
                &PinLevels::PowerOn, 0},
        // Any other level: the field keeps it, the bus bit is as for 1.
        PinCase{"Reset48DrivesHigh", [](PinDriver& p) { p.SetResetB(0); },
                [](PinDriver& p) { p.SetResetB(48); }, "W80 M W00", 0x00, &PinLevels::ResetLevel, 48},
        PinCase{"TrigMinus1DrivesHigh", [](PinDriver& p) { p.SetTrigB(0); },
                [](PinDriver& p) { p.SetTrigB(-1); }, "W80 M W00", 0x00, &PinLevels::TrigLevel, -1},
        PinCase{"Enable2DrivesHigh", [](PinDriver& p) { p.SetEnable(0); },
                [](PinDriver& p) { p.SetEnable(2); }, "W80 M W00", 0x00, &PinLevels::EnableLevel, 2},
        PinCase{"Power2SwitchesOn", kNone, [](PinDriver& p) { p.SetPower(2); }, "W02 M W82", 0x82,
                &PinLevels::PowerOn, 2},
        PinCase{"ToggleTwice", kNone, [](PinDriver& p) { p.Toggle_D7(2); }, "M W80 M W00", 0x00,
                &PinLevels::PacingLevel, 0},
        PinCase{"ToggleOnceFromHigh", [](PinDriver& p) { p.Toggle_D7(1); },
                [](PinDriver& p) { p.Toggle_D7(1); }, "M W00", 0x00, &PinLevels::PacingLevel, 0},
        PinCase{"ToggleZero", kNone, [](PinDriver& p) { p.Toggle_D7(0); }, "", 0x00,
                &PinLevels::PacingLevel, 0},
        PinCase{"ToggleNegative", kNone, [](PinDriver& p) { p.Toggle_D7(-3); }, "", 0x00,
                &PinLevels::PacingLevel, 0},
        PinCase{"SampleWritesNothing", kNone, [](PinDriver& p) { p.ReadSense(); }, "G", 0x00,
                &PinLevels::SenseLevel, 1},
        // Odd pacing count since the last reset: the reset's first write
        // already drops D7, and its first pacing step writes the same byte.
        PinCase{"ShutdownFromD7High", [](PinDriver& p) { p.Toggle_D7(1); },
                [](PinDriver& p) { p.LinkShutdown(); },
                "W00 M W00 M S50 W00 M W80 W80 M W00 W00 M W80 P1", 0x80, &PinLevels::PacingLevel, 1},
        PinCase{"ShutdownFromD7Low", kNone, [](PinDriver& p) { p.LinkShutdown(); },
                "W00 M W80 M S50 W80 M W00 W00 M W80 W80 M W00 P1", 0x00, &PinLevels::PacingLevel, 0}),
    [](const ::testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

TEST_F(PinFixture, ReadSenseTakesTheInvertedBit3Only) {
  Idle();
  // Each case turns the level over (it starts at 0), so a read that left
  // the level alone would show.
  const struct {
    UCHAR bus;
    int sense;
  } cases[] = {{0x00, 1}, {0x08, 0}, {0xF7, 1}, {0xFF, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bus);
    driver.pins = c.bus;
    pins.ReadSense();
    EXPECT_EQ(pins.Levels().SenseLevel, c.sense);
  }
  EXPECT_EQ(Trace(driver.calls), "G G G G");
  ExpectClean(pins.TakeReport());
}

TEST_F(PinFixture, FailedSampleKeepsTheLastSenseLevel) {
  driver.failAt["FT_GetBitMode"] = {{1, FT_IO_ERROR}, {3, 0xDEADBEEF}};
  pins.ReadSense();  // no sample has succeeded yet
  EXPECT_EQ(pins.Levels().SenseLevel, 0);
  pins.ReadSense();
  EXPECT_EQ(pins.Levels().SenseLevel, 1);
  driver.pins = 0x08;
  pins.ReadSense();
  EXPECT_EQ(pins.Levels().SenseLevel, 1);
  const BusReport report = pins.TakeReport();
  EXPECT_EQ(Counted(report.notices), Texts{"Error reading data bus in Bit-Bang mode. x2"});
  EXPECT_EQ(report.refusedCalls, 2);
  EXPECT_FALSE(report.failure.has_value());
  EXPECT_FALSE(report.linkDown);
  EXPECT_EQ(Trace(driver.calls), "G G G");
}

TEST_F(PinFixture, BitsZeroThreeAndSixAreNeverDriven) {
  pins.LinkStart();
  for (int level : {0, 1, 48, -1}) {
    pins.SetPower(level);
    pins.SetTrigB(level);
    pins.SetResetB(level);
    pins.SetEnable(level);
    pins.Toggle_D7(3);
  }
  pins.LinkShutdown();
  ASSERT_GT(driver.Writes().size(), 40u);
  for (std::uint8_t byte : driver.Writes()) EXPECT_EQ(byte & 0x49, 0) << int(byte);
  EXPECT_EQ(driver.Count("FT_SetBitMode"), 5 + 4 * (4 + 3) + 5);
  for (const Call& c : driver.calls) {
    if (c.name == "FT_SetBitMode") {
      EXPECT_EQ(c.a << 8 | c.b, 0xF7FFu);
    }
  }
}

TEST_F(PinFixture, ShutdownIgnoresAFailedPurge) {
  Idle();
  driver.failAlways["FT_Purge"] = FT_IO_ERROR;
  pins.LinkShutdown();
  EXPECT_EQ(driver.calls.back().name, "FT_Purge");
  EXPECT_EQ(driver.calls.back().a, 1u);
  ExpectClean(pins.TakeReport());
}

// A failed write: its message once, the failure in the report of its span,
// and no bus call after it.
struct WriteFailure {
  const char* name;
  std::function<void(PinDriver&)> act;
  int failingWrite;  // 1-based, counted from the start of `act`
  FT_STATUS status;
  const char* trace;
};

void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }

struct WriteFailures : PinFixture, ::testing::WithParamInterface<WriteFailure> {};

TEST_P(WriteFailures, EndTheLinkAtOnce) {
  const WriteFailure& c = GetParam();
  Idle();
  driver.failAt["FT_Write"] = {{c.failingWrite, c.status}};
  BusReport failed;
  EXPECT_TRUE(EndsTheLink([&] { c.act(pins); }, failed));
  ASSERT_TRUE(pins.Failure().has_value());
  EXPECT_EQ(pins.Failure()->message, "Error writing data to target.");
  ASSERT_TRUE(failed.failure.has_value());
  EXPECT_EQ(failed.failure->message, "Error writing data to target.");
  EXPECT_TRUE(failed.linkDown);
  EXPECT_EQ(Counted(failed.notices), Texts{"Error writing data to target. x1"});
  EXPECT_EQ(failed.refusedCalls, 0);
  EXPECT_EQ(Trace(driver.calls), c.trace);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriteFailures,
    ::testing::Values(
        // A setter's own write fails: its pacing step never runs.
        WriteFailure{"SetPower", [](PinDriver& p) { p.SetPower(1); }, 1, FT_IO_ERROR, "W02"},
        WriteFailure{"SetTrigB", [](PinDriver& p) { p.SetTrigB(0); }, 1, 0xDEADBEEF, "W04"},
        WriteFailure{"SetResetB", [](PinDriver& p) { p.SetResetB(0); }, 1, 7, "W10"},
        WriteFailure{"SetEnable", [](PinDriver& p) { p.SetEnable(0); }, 1, FT_IO_ERROR, "W20"},
        WriteFailure{"SetterPacingWrite", [](PinDriver& p) { p.SetTrigB(0); }, 2, FT_IO_ERROR,
                     "W04 M W84"},
        WriteFailure{"Toggle", [](PinDriver& p) { p.Toggle_D7(2); }, 1, FT_IO_ERROR, "M W80"},
        WriteFailure{"LinkStartThirdWrite", [](PinDriver& p) { p.LinkStart(); }, 3, FT_IO_ERROR,
                     "W00 M W80 M S50 W80"},
        // Shutdown never gets to its purge.
        WriteFailure{"LinkShutdownFirstWrite", [](PinDriver& p) { p.LinkShutdown(); }, 1, FT_IO_ERROR,
                     "W00"}),
    [](const ::testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

TEST_F(PinFixture, FailedPacingBitModeSkipsTheWriteAndGoesOn) {
  Idle();
  driver.failAt["FT_SetBitMode"] = {{1, FT_IO_ERROR}};
  pins.SetTrigB(0);
  EXPECT_EQ(pins.Levels().PacingLevel, 1);  // already flipped
  EXPECT_EQ(pins.PinLatch(), 0x04);         // D7 left as it was
  pins.Toggle_D7(1);
  EXPECT_EQ(Trace(driver.calls), "W04 M M W04");
  EXPECT_EQ(pins.Levels().PacingLevel, 0);
  EXPECT_EQ(pins.PinLatch(), 0x04);
  const BusReport report = pins.TakeReport();
  EXPECT_EQ(Counted(report.notices), Texts{"Could not enable Bit-Bang mode. x1"});
  EXPECT_EQ(report.refusedCalls, 1);
  EXPECT_FALSE(report.linkDown);
}

TEST_F(PinFixture, FailedResetBitModeIsReportedAndTheResetGoesOn) {
  driver.failAt["FT_SetBitMode"] = {{2, 0xDEADBEEF}};
  pins.LinkStart();
  EXPECT_EQ(Trace(driver.calls), kIdleSequence);
  const BusReport report = pins.TakeReport();
  EXPECT_EQ(Counted(report.notices), Texts{"Could not enable Bit-Bang mode. x1"});
  EXPECT_EQ(report.refusedCalls, 1);
  EXPECT_FALSE(report.linkDown);
  EXPECT_EQ(pins.PinLatch(), 0x00);
}

// A report covers the calls since the one before: what was refused then is
// not counted again.
TEST_F(PinFixture, EachReportCoversItsOwnSpan) {
  Idle();
  driver.failAt["FT_SetBitMode"] = {{1, FT_IO_ERROR}, {2, FT_IO_ERROR}};
  driver.failAt["FT_GetBitMode"] = {{1, FT_IO_ERROR}};
  pins.Toggle_D7(2);
  pins.ReadSense();
  const BusReport first = pins.TakeReport();
  EXPECT_EQ(Counted(first.notices),
            (Texts{"Could not enable Bit-Bang mode. x2", "Error reading data bus in Bit-Bang mode. x1"}));
  EXPECT_EQ(first.refusedCalls, 3);
  pins.Toggle_D7(2);
  pins.ReadSense();
  ExpectClean(pins.TakeReport());
  EXPECT_EQ(Trace(driver.calls), "M M G M W80 M W00 G");
}

// Without a bound FT_Write the guarded call notes it, then the write
// failure ends the link; nothing reaches the driver.
TEST(PinDriverUnbound, WriteWithoutEntryPointEndsTheLink) {
  RecordingDriver driver;
  driver.missing = {"FT_Write"};
  ManualClock clock;
  BusChain chain{driver, clock};
  PinDriver& pins = chain.pins;
  Notices bind;
  EXPECT_FALSE(chain.Open(bind));
  EXPECT_EQ(bind.Texts(), Texts{"Error: Can't Find FT_Write"});
  pins.SetPower(1);
  EXPECT_TRUE(pins.LinkFailed());
  ASSERT_TRUE(pins.Failure().has_value());
  EXPECT_EQ(pins.Failure()->message, "Error writing data to target.");
  const BusReport report = pins.TakeReport();
  EXPECT_EQ(Counted(report.notices), (Texts{"FT_Write is not valid! x1", "Error writing data to target. x1"}));
  EXPECT_TRUE(report.failure.has_value());
  pins.SetTrigB(0);
  EXPECT_TRUE(pins.TakeReport().notices.Empty());  // nothing more to tell: the link is gone
  EXPECT_TRUE(driver.calls.empty());
  EXPECT_EQ(pins.Levels().PowerOn, 1);
}

}  // namespace
}  // namespace quillon::test
