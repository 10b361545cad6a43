// The frames against a recording driver: the exact bus traffic, the header
// bits as the chip would clock them, the save and restore of Reset-B and
// Trig-B, and what happens when a call fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chip/frames.h"
#include "tests/support/bus_chain.h"
#include "tests/support/recording_driver.h"

namespace quillon::test {
namespace {

enum class Kind { Read, Write };

// Logical levels carried by a byte written to the bus.
int TrigOf(std::uint8_t b) { return (b & BitOf(BusLine::TrigB)) ? 0 : 1; }
int ResetOf(std::uint8_t b) { return (b & BitOf(BusLine::ResetB)) ? 0 : 1; }
int EnableOf(std::uint8_t b) { return (b & BitOf(BusLine::Enable)) ? 0 : 1; }

// The bytes as a chip on the bus sees them.
struct Trace {
  int opens = 0;               // enable falls with Trig-B low and Reset-B high
  int risesOutside = 0;        // rising Trig-B with no access open
  std::vector<int> clocked;    // Reset-B at each rising Trig-B while open
  int trigChangesAfterClose = 0;
  int lastTrig = 1, lastReset = 1, lastEnable = 1;
};

Trace Decode(const std::vector<std::uint8_t>& writes, std::uint8_t before) {
  Trace t;
  int trig = TrigOf(before), reset = ResetOf(before), enable = EnableOf(before);
  bool open = false;
  for (std::uint8_t b : writes) {
    const int nt = TrigOf(b), nr = ResetOf(b), ne = EnableOf(b);
    if (nt != trig && !open) ++t.trigChangesAfterClose;
    if (trig == 0 && nt == 1) {
      if (open) {
        t.clocked.push_back(nr);
      } else {
        ++t.risesOutside;
      }
    }
    if (enable == 1 && ne == 0 && nt == 0 && nr == 1) {
      open = true;
      ++t.opens;
    }
    if (enable == 0 && ne == 1 && open) {
      open = false;
      t.trigChangesAfterClose = 0;
    }
    trig = nt;
    reset = nr;
    enable = ne;
  }
  t.lastTrig = trig;
  t.lastReset = reset;
  t.lastEnable = enable;
  return t;
}

std::vector<int> BitsOf(int value, int count) {
  std::vector<int> bits;
  for (int i = 0; i < count; ++i) bits.push_back((value >> i) & 1);
  return bits;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using Texts = std::vector<std::string>;

// A chain on a recording driver, the link started.
struct FramesOnRecorder : ::testing::Test {
  RecordingDriver driver;
  ManualClock clock;
  BusChain chain{driver, clock};
  PinDriver& pins = chain.pins;
  Frames& frames = chain.frames;
  std::size_t mark = 0;
  std::uint8_t latchBefore = 0;
  std::int64_t sleptBefore = 0;

  void SetUp() override {
    ASSERT_TRUE(chain.Open());
    pins.LinkStart();
    ASSERT_TRUE(pins.TakeReport().notices.Empty());
    Mark();
  }
  // Everything before this point is left out of Since() and Writes().
  void Mark() {
    mark = driver.calls.size();
    latchBefore = pins.PinLatch();
    sleptBefore = clock.SleptMs();
  }
  // What the frames' calls since the last report came to, with no link failure.
  BusReport Report() {
    BusReport report = pins.TakeReport();
    EXPECT_FALSE(report.linkDown);
    return report;
  }
  int Since(const std::string& name) const {
    int n = 0;
    for (std::size_t i = mark; i < driver.calls.size(); ++i) n += driver.calls[i].name == name;
    return n;
  }
  std::vector<std::uint8_t> Writes() const {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = mark; i < driver.calls.size(); ++i) {
      if (driver.calls[i].name == "FT_Write") bytes.push_back(static_cast<std::uint8_t>(driver.calls[i].a));
    }
    return bytes;
  }
  void Run(Kind kind, int address, int opcode, int data = 0) {
    if (kind == Kind::Read) {
      frames.ReadFrame(address, opcode);
    } else {
      frames.WriteFrame(address, opcode, data);
    }
  }
};

TEST_F(FramesOnRecorder, ReadFrameMakesItsCallsAndNoWait) {
  frames.ReadFrame(kConfigRegister, kOpcodeRead);
  EXPECT_EQ(Since("FT_Write"), 148);
  EXPECT_EQ(Since("FT_SetBitMode"), 96);
  EXPECT_EQ(Since("FT_GetBitMode"), 8);
  EXPECT_EQ(driver.calls.size() - mark, 148u + 96u + 8u);
  EXPECT_EQ(clock.SleptMs() - sleptBefore, 0);
  EXPECT_TRUE(Report().notices.Empty());
}

TEST_F(FramesOnRecorder, WriteFrameMakesItsCallsAndTheProgrammingWait) {
  frames.WriteFrame(kConfigRegister, kOpcodeWrite, 0x15);
  EXPECT_EQ(Since("FT_Write"), 173);
  EXPECT_EQ(Since("FT_SetBitMode"), 111);
  EXPECT_EQ(Since("FT_GetBitMode"), 0);
  EXPECT_EQ(driver.calls.size() - mark, 173u + 111u);
  EXPECT_EQ(clock.SleptMs() - sleptBefore, Frames::ProgramPulseMs);
  EXPECT_EQ(Frames::ProgramPulseMs, 100);
  EXPECT_TRUE(Report().notices.Empty());
}

TEST_F(FramesOnRecorder, EveryCallKeepsTheBusRules) {
  frames.ReadFrame(kTrimRegister, kOpcodeRead);
  frames.WriteFrame(kTrimRegister, kOpcodeWrite, -1);
  for (std::size_t i = mark; i < driver.calls.size(); ++i) {
    const Call& c = driver.calls[i];
    if (c.name == "FT_Write") {
      EXPECT_EQ(c.b, 1u);  // single-byte writes only
      EXPECT_EQ(c.a & 0x49u, 0u) << "D0, D3 and D6 stay 0";
    } else if (c.name == "FT_SetBitMode") {
      EXPECT_EQ(c.a, 0xF7u);
      EXPECT_EQ(c.b, 0xFFu);
    }
  }
}

struct HeaderCase {
  const char* access;
  Kind kind;
  int address, opcode, data;
  std::vector<int> clocked;  // Reset-B at each rising Trig-B inside the access
};

TEST_F(FramesOnRecorder, ChipClocksTheHeaderAndDataBitsInOrder) {
  const std::vector<int> configRead = {1, 0, 0, 0, 1, 0, 0, 0};
  const std::vector<int> trimRead = {1, 0, 0, 0, 0, 1, 0, 0};
  const std::vector<int> configWrite = {0, 1, 0, 0, 1, 0, 0, 0};
  const std::vector<int> trimWrite = {0, 1, 0, 0, 0, 1, 0, 0};
  // A read phase keeps address bit 3 on Reset-B; the pulse is one more 0.
  const std::vector<int> readPhase(8, 0);
  const HeaderCase cases[] = {
      {"configuration read", Kind::Read, 1, 1, 0, Concat(configRead, readPhase)},
      {"trim read", Kind::Read, 2, 1, 0, Concat(trimRead, readPhase)},
      {"configuration write", Kind::Write, 1, 2, 0x3A, Concat(Concat(configWrite, BitsOf(0x3A, 8)), {0})},
      {"trim write of 0", Kind::Write, 2, 2, 127, Concat(Concat(trimWrite, {1, 1, 1, 1, 1, 1, 1, 0}), {0})},
      {"trim write of -127", Kind::Write, 2, 2, 0, Concat(Concat(trimWrite, BitsOf(0, 8)), {0})},
      {"trim write of +127", Kind::Write, 2, 2, 254, Concat(Concat(trimWrite, {0, 1, 1, 1, 1, 1, 1, 1}), {0})},
      {"data 300 sends 44", Kind::Write, 2, 2, 300, Concat(Concat(trimWrite, BitsOf(44, 8)), {0})},
      {"data -1 sends 255", Kind::Write, 2, 2, -1, Concat(Concat(trimWrite, BitsOf(255, 8)), {0})},
      {"opcode 18 sends 2", Kind::Write, 1, 18, 0, Concat(Concat(configWrite, BitsOf(0, 8)), {0})},
      {"address 17 sends 1", Kind::Read, 17, 1, 0, Concat(configRead, readPhase)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.access);
    Mark();
    Run(c.kind, c.address, c.opcode, c.data);
    const Trace t = Decode(Writes(), latchBefore);
    EXPECT_EQ(t.opens, 1);
    EXPECT_EQ(t.risesOutside, 0);
    EXPECT_EQ(t.clocked, c.clocked);
  }
}

struct RestoreCase {
  Kind kind;
  int trig, reset;  // levels set by hand before the frame
};

TEST_F(FramesOnRecorder, FrameRestoresTrigBAndResetBAfterTheAccess) {
  const RestoreCase cases[] = {
      {Kind::Read, 1, 1}, {Kind::Read, 0, 1}, {Kind::Read, 1, 0}, {Kind::Read, 0, 0},
      {Kind::Write, 1, 1}, {Kind::Write, 0, 1}, {Kind::Write, 1, 0}, {Kind::Write, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.kind == Kind::Read ? "read" : "write") << " trig " << c.trig
                                    << " reset " << c.reset);
    pins.SetTrigB(c.trig);
    pins.SetResetB(c.reset);
    Mark();
    Run(c.kind, kConfigRegister, c.kind == Kind::Read ? kOpcodeRead : kOpcodeWrite, 0x2A);
    const Trace t = Decode(Writes(), latchBefore);
    // No extra clock: the access sees exactly its own edges.
    EXPECT_EQ(t.opens, 1);
    EXPECT_EQ(t.clocked.size(), c.kind == Kind::Read ? 16u : 17u);
    EXPECT_EQ(t.risesOutside, 0);
    // Trig-B goes back to a low level only once the access has closed.
    EXPECT_EQ(t.trigChangesAfterClose, c.trig == 0 ? 1 : 0);
    // The last three setters, each a write and a toggle: Reset-B 0, 1, then
    // the saved level, all with the access closed.
    const std::vector<std::uint8_t> w = Writes();
    ASSERT_GE(w.size(), 6u);
    const std::size_t n = w.size();
    EXPECT_EQ((std::vector<int>{ResetOf(w[n - 6]), ResetOf(w[n - 4]), ResetOf(w[n - 2])}),
              (std::vector<int>{0, 1, c.reset}));
    EXPECT_EQ(EnableOf(w[n - 6]), 1);
    EXPECT_EQ(t.lastTrig, c.trig);
    EXPECT_EQ(t.lastReset, c.reset);
    EXPECT_EQ(t.lastEnable, 1);
    EXPECT_EQ(pins.Levels().TrigLevel, c.trig);
    EXPECT_EQ(pins.Levels().ResetLevel, c.reset);
    EXPECT_EQ(pins.Levels().EnableLevel, 1);
  }
}

TEST_F(FramesOnRecorder, ReadFrameGivesTheByteOnTheSenseLine) {
  frames.WriteFrame(kConfigRegister, kOpcodeWrite, 0x05);
  driver.pins = 0x00;  // D3 low: sense level 1
  EXPECT_EQ(frames.ReadFrame(kConfigRegister, kOpcodeRead), 0xFF);
  driver.pins = 0xFF;
  EXPECT_EQ(frames.ReadFrame(kConfigRegister, kOpcodeRead), 0x00);
  driver.pins = 0xF7;  // every line high but D3: the lines besides the sense do not count
  EXPECT_EQ(frames.ReadFrame(kTrimRegister, kOpcodeRead), 0xFF);
  EXPECT_TRUE(Report().notices.Empty());
}

TEST_F(FramesOnRecorder, FailedSamplesRepeatTheLastSenseLevel) {
  // No sample has succeeded yet: the level is the initial 0.
  driver.failAlways["FT_GetBitMode"] = FT_IO_ERROR;
  EXPECT_EQ(frames.ReadFrame(kConfigRegister, kOpcodeRead), 0x00);
  BusReport report = Report();
  ASSERT_EQ(report.notices.List().size(), 1u);
  EXPECT_EQ(report.notices.List()[0].message.text, "Error reading data bus in Bit-Bang mode.");
  EXPECT_EQ(report.notices.List()[0].count, 8);
  EXPECT_EQ(report.refusedCalls, 8);

  driver.failAlways.clear();
  driver.pins = 0x00;
  ASSERT_EQ(frames.ReadFrame(kConfigRegister, kOpcodeRead), 0xFF);
  EXPECT_EQ(Report().refusedCalls, 0);

  driver.pins = 0x08;  // the chip would now answer 0s, but no read gets through
  driver.failAlways["FT_GetBitMode"] = FT_IO_ERROR;
  Mark();
  EXPECT_EQ(frames.ReadFrame(kConfigRegister, kOpcodeRead), 0xFF);
  EXPECT_EQ(Since("FT_Write"), 148);  // the frame went on to its end
  EXPECT_EQ(Report().notices.CountOf("Error reading data bus in Bit-Bang mode."), 8);
}

TEST_F(FramesOnRecorder, FailedBitModeSkipsOnlyThatToggle) {
  driver.failAt["FT_SetBitMode"][driver.Count("FT_SetBitMode") + 10] = FT_IO_ERROR;
  frames.WriteFrame(kTrimRegister, kOpcodeWrite, 127);
  const BusReport report = Report();
  EXPECT_EQ(report.notices.Texts(), Texts{"Could not enable Bit-Bang mode."});
  EXPECT_EQ(report.notices.CountOf("Could not enable Bit-Bang mode."), 1);
  EXPECT_EQ(report.refusedCalls, 1);
  EXPECT_EQ(Since("FT_SetBitMode"), 111);
  EXPECT_EQ(Since("FT_Write"), 172);
  EXPECT_EQ(Decode(Writes(), latchBefore).clocked.size(), 17u);
}

TEST_F(FramesOnRecorder, FailedWriteEndsTheLinkMidFrame) {
  struct Case {
    Kind kind;
    int failingWrite;  // 1-based, within the frame
  };
  const Case cases[] = {{Kind::Read, 1}, {Kind::Read, 60}, {Kind::Read, 148},
                        {Kind::Write, 1}, {Kind::Write, 150}, {Kind::Write, 173}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failingWrite);
    RecordingDriver board;
    ManualClock time;
    BusChain other{board, time};
    ASSERT_TRUE(other.Open());
    other.pins.LinkStart();
    ASSERT_TRUE(other.pins.TakeReport().notices.Empty());
    board.failAt["FT_Write"][board.Count("FT_Write") + c.failingWrite] = FT_IO_ERROR;
    const std::size_t before = board.calls.size();
    if (c.kind == Kind::Read) {
      other.frames.ReadFrame(kConfigRegister, kOpcodeRead);
    } else {
      other.frames.WriteFrame(kConfigRegister, kOpcodeWrite, 0);
    }
    EXPECT_TRUE(other.pins.LinkFailed());
    const BusReport report = other.pins.TakeReport();
    ASSERT_TRUE(report.failure.has_value());
    EXPECT_EQ(report.failure->message, "Error writing data to target.");
    EXPECT_EQ(report.notices.Texts(), Texts{"Error writing data to target."});
    EXPECT_EQ(report.notices.CountOf("Error writing data to target."), 1);
    // The failed write is the last call: nothing else reaches the bus.
    ASSERT_GT(board.calls.size(), before);
    EXPECT_EQ(board.calls.back().name, "FT_Write");
    int writes = 0;
    for (std::size_t i = before; i < board.calls.size(); ++i) writes += board.calls[i].name == "FT_Write";
    EXPECT_EQ(writes, c.failingWrite);
  }
}

TEST(FrameHeader, RegistersAndOpcodesHaveTheChipsNumbers) {
  EXPECT_EQ(kConfigRegister, 1);
  EXPECT_EQ(kTrimRegister, 2);
  EXPECT_EQ(kOpcodeRead, 1);
  EXPECT_EQ(kOpcodeWrite, 2);
}

}  // namespace
}  // namespace quillon::test
