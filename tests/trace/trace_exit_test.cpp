// A failed write ends the process through std::exit, which runs no
// destructors: the trace must already be on disk, complete and valid.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "link/pin_driver.h"
#include "link/report.h"
#include "link/trace_driver.h"
#include "tests/support/recording_driver.h"
#include "tests/support/recording_reporter.h"
#include "tests/trace/trace_steps.h"
#include "tests/trace/vcd_reader.h"

namespace quillon::test {
namespace {

constexpr int kFailingWrite = 12;  // the pacing write of SetTrigB(0) below

void DriveTheBus(PinDriver& pins) {
  pins.LinkStart();
  pins.SetPower(1);
  pins.SetTrigB(0);
  pins.SetResetB(0);
}

// The bytes the same run writes on a board that never fails.
std::vector<std::uint8_t> BytesOfAGoodRun() {
  RecordingReporter messages;
  RecordingDriver driver;
  ManualClock clock;
  D2xx d2xx(messages);
  PinDriver pins(d2xx, messages, clock);
  d2xx.LoadD2xx(driver);
  d2xx.D2xxOpen(0);
  DriveTheBus(pins);
  return driver.Writes();
}

TEST(TraceDeathTest, AFailedWriteEndsTheProcessWithTheTraceComplete) {
  const std::string path = TempTracePath();
  EXPECT_EXIT(
      {
        RecordingDriver driver;
        driver.failAt["FT_Write"][kFailingWrite] = FT_IO_ERROR;
        ManualClock clock;
        std::string error;
        auto trace = TraceDriver::Create(driver, clock, path, error);
        if (!trace) {
          std::fprintf(stderr, "%s\n", error.c_str());
          std::exit(3);
        }
        Reporter reporter;  // the real one: message on stderr, then std::exit
        D2xx d2xx(reporter);
        PinDriver pins(d2xx, reporter, clock);
        d2xx.LoadD2xx(*trace);
        d2xx.D2xxOpen(0);
        DriveTheBus(pins);
        std::exit(4);  // not reached: the write fails first
      },
      ::testing::ExitedWithCode(1), "Error writing data to target.");

  const VcdFile file = ParseVcd(ReadWholeFile(path));
  std::remove(path.c_str());
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.ChangeCount("write"), kFailingWrite);
  EXPECT_EQ(file.ChangeCount("fail"), 1);

  const std::vector<std::uint8_t> good = BytesOfAGoodRun();
  std::vector<int> bytes;
  const std::vector<TraceStep> steps = StepsOf(file);
  for (const TraceStep& s : steps) {
    if (s.call == "FT_Write" && !s.failed) bytes.push_back(s.bus);
  }
  EXPECT_EQ(bytes, std::vector<int>(good.begin(), good.begin() + kFailingWrite - 1));

  // The last call is the failed write, and the exit stamped the end after it.
  ASSERT_GE(steps.size(), 2u);
  const TraceStep& failed = steps[steps.size() - 2];
  EXPECT_EQ(failed.call, "FT_Write");
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(failed.bus, bytes.back());
  EXPECT_EQ(steps.back().call, "");
  EXPECT_GT(steps.back().time, failed.time);
}

}  // namespace
}  // namespace quillon::test
