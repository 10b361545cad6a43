#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/trace/read_device_trace.h"
#include "tests/trace/trace_steps.h"
#include "tests/trace/vcd_reader.h"

namespace quillon::test {
namespace {

// What one stretch of steps between two pauses did, signal by signal.
struct Stretch {
  std::map<std::string, int> calls;    // steps per entry point
  std::map<std::string, int> changes;  // level changes per chip signal
  std::string senses;                  // the sense level after each pin read
};

std::vector<Stretch> StretchesBetweenPauses(const std::vector<TraceStep>& steps, std::vector<std::int64_t>& pauses) {
  std::vector<Stretch> stretches(1);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const TraceStep& s = steps[k];
    if (k > 0 && s.time - steps[k - 1].time != 1) {
      pauses.push_back(s.time - steps[k - 1].time);
      stretches.emplace_back();
    }
    Stretch& now = stretches.back();
    if (s.call.empty()) continue;  // the end stamp
    ++now.calls[s.call];
    if (s.call == "FT_GetBitMode") now.senses += s.sense;
    if (k == 0) continue;
    const TraceStep& b = steps[k - 1];
    const std::pair<const char*, bool> levels[] = {
        {"supply", s.supply != b.supply}, {"trig_b", s.trig_b != b.trig_b}, {"reset_b", s.reset_b != b.reset_b},
        {"enable", s.enable != b.enable}, {"sense", s.sense != b.sense},    {"pacing", s.pacing != b.pacing}};
    for (const auto& [name, changed] : levels) now.changes[name] += changed ? 1 : 0;
  }
  return stretches;
}

int Transitions(char before, const std::string& bits) {
  int n = 0;
  for (char c : bits) {
    n += c != before ? 1 : 0;
    before = c;
  }
  return n;
}

TEST(ReadDeviceTrace, EachFrameShowsItsCallsLevelsAndThePausesBetween) {
  const std::string path = TempTracePath();
  // Bits 0, 2 and 4 set, and bit 7 for the C part: the sense line moves.
  const ReadDeviceRun run = RecordReadDevice(path, {.internalCap = true, .config = 0x15});
  ASSERT_EQ(run.error, "");
  const VcdFile file = ParseVcd(ReadWholeFile(path));
  std::remove(path.c_str());
  ASSERT_EQ(file.error, "");  // also: every time stamp later than the one before

  EXPECT_EQ(file.sections.at("timescale"), "1 us");
  EXPECT_NE(file.sections.at("comment").find("driver sim"), std::string::npos);
  for (const char* name : {"supply", "trig_b", "reset_b", "enable", "sense", "pacing"}) {
    ASSERT_TRUE(file.Find(name)) << name;
    EXPECT_EQ(file.Find(name)->scope, "quillon.chip");
  }
  ASSERT_EQ(run.attempts.size(), 2u);
  EXPECT_EQ(run.attempts[0], "10101001");

  // The whole run, call by call, against what reached the kit.
  EXPECT_EQ(file.ChangeCount("write"), run.counts.writes);
  EXPECT_EQ(file.ChangeCount("bitmode"), run.counts.bitModes);
  EXPECT_EQ(file.ChangeCount("read"), run.counts.pinReads);
  EXPECT_EQ(file.ChangeCount("purge"), 0);
  EXPECT_EQ(file.ChangeCount("fail"), 0);

  // Pauses: the link reset's 50 ms, then 50 ms before each read frame;
  // every other step follows the one before by 1 us on the manual clock.
  const std::vector<TraceStep> steps = StepsOf(file);
  std::vector<std::int64_t> pauses;
  const std::vector<Stretch> stretches = StretchesBetweenPauses(steps, pauses);
  EXPECT_EQ(pauses, std::vector<std::int64_t>(run.attempts.size() + 1, kAttemptGapMicros));
  ASSERT_EQ(stretches.size(), run.attempts.size() + 2);

  for (std::size_t a = 0; a < run.attempts.size(); ++a) {
    SCOPED_TRACE("read frame " + std::to_string(a + 1));
    const Stretch& frame = stretches[a + 2];
    const bool last = a + 1 == run.attempts.size();  // followed by the Reset-B pulse
    EXPECT_EQ(frame.calls.at("FT_Write"), kFrameWrites + (last ? 4 : 0));
    EXPECT_EQ(frame.calls.at("FT_SetBitMode"), kFrameBitModes + (last ? 2 : 0));
    EXPECT_EQ(frame.calls.at("FT_GetBitMode"), kFrameReads);
    EXPECT_EQ(frame.calls.count("FT_Purge"), 0u);
    // 16 clock pulses on Trig-B, one access on enable, one D7 toggle per
    // bit-mode setting, the supply left on. Reset-B: the opening pulse (2),
    // the header 1,0,0,0,1,0,0,0 (3), low until the closing pulse's rise (1).
    EXPECT_EQ(frame.changes.at("trig_b"), 32);
    EXPECT_EQ(frame.changes.at("enable"), 2);
    EXPECT_EQ(frame.changes.at("pacing"), kFrameBitModes + (last ? 2 : 0));
    EXPECT_EQ(frame.changes.at("reset_b"), 6 + (last ? 2 : 0));
    EXPECT_EQ(frame.changes.at("supply"), 0);
    EXPECT_EQ(frame.senses, run.attempts[a]);
    const char senseBefore = a == 0 ? '0' : run.attempts[a - 1].back();
    EXPECT_EQ(frame.changes.at("sense"), Transitions(senseBefore, run.attempts[a]));
  }
  EXPECT_EQ(steps.back().call, "");
  EXPECT_EQ(ByteAt(file, "bus", steps.back().time), run.finalLatch);
  EXPECT_EQ(file.At("supply", steps.back().time), "1");
}

}  // namespace
}  // namespace quillon::test
