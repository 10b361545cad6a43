// A failed write ends the link; whatever the front end then does (the
// panel ends the process), the trace on disk is complete and valid, and
// closing the session stamps its end.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "chip/kit.h"
#include "link/trace_driver.h"
#include "tests/support/recording_driver.h"
#include "tests/trace/trace_steps.h"
#include "tests/trace/vcd_reader.h"

namespace quillon::test {
namespace {

constexpr int kFailingWrite = 12;  // the pacing write of SetTrigB(0) below

// The panel's start, then the user drives two pins; the outcome of the
// last step.
Outcome<> DriveTheBus(Kit& kit) {
  kit.Open();
  kit.Chip().SetPower(1);
  kit.Chip().SetTrigB(0);
  return kit.Chip().SetResetB(0);
}

// The bytes the same run writes on a board that never fails.
std::vector<std::uint8_t> BytesOfAGoodRun() {
  RecordingDriver driver;
  ManualClock clock;
  Kit kit(driver, clock);
  EXPECT_EQ(DriveTheBus(kit).result, Result::Done);
  return driver.Writes();
}

TEST(TraceAfterAFailedWrite, IsCompleteAndClosingStampsItsEnd) {
  const std::string path = TempTracePath();
  {
    RecordingDriver driver;
    driver.failAt["FT_Write"][kFailingWrite] = FT_IO_ERROR;
    ManualClock clock;
    std::string error;
    auto trace = TraceDriver::Create(driver, clock, path, error);
    ASSERT_NE(trace, nullptr) << error;
    Kit kit(std::move(trace), clock);
    EXPECT_EQ(DriveTheBus(kit).result, Result::LinkFailed);
    ASSERT_TRUE(kit.LinkFailed());
    const std::size_t calls = driver.calls.size();
    EXPECT_EQ(kit.Close().result, Result::LinkFailed);  // as the panel does before it ends the process
    EXPECT_EQ(driver.calls.size(), calls);
    // The file is whole now, before the session or the process ends.
    const VcdFile now = ParseVcd(ReadWholeFile(path));
    ASSERT_EQ(now.error, "");
    const std::vector<TraceStep> stepsNow = StepsOf(now);
    ASSERT_FALSE(stepsNow.empty());
    EXPECT_EQ(stepsNow.back().call, "");
  }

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

  // The last call is the failed write, and closing stamped the end after it.
  ASSERT_GE(steps.size(), 2u);
  const TraceStep& failed = steps[steps.size() - 2];
  EXPECT_EQ(failed.call, "FT_Write");
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(failed.bus, bytes.back());
  EXPECT_EQ(steps.back().call, "");
  EXPECT_GT(steps.back().time, failed.time);
}

#if !defined(_WIN32)  // a full disk, made by a file-size limit: POSIX only
// Traces a link start onto a disk with room for the header and a few steps
// only; ends the process with 0 when the bus went on regardless.
[[noreturn]] void TraceOntoAFullDisk(const std::string& path) {
  RecordingDriver driver;
  ManualClock clock;
  std::string error;
  auto trace = TraceDriver::Create(driver, clock, path, error);
  if (!trace) std::exit(3);
  struct stat header {};
  ::stat(path.c_str(), &header);
  const auto room = static_cast<rlim_t>(header.st_size + 100);
  const rlimit limit{room, room};
  std::signal(SIGXFSZ, SIG_IGN);  // past the limit a write fails with EFBIG
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(4);
  Kit kit(*trace, clock);
  kit.Open();
  const bool busWentOn = driver.Count("FT_Write") == 8 && driver.Count("FT_SetBitMode") == 5;
  std::exit(busWentOn && !trace->WriteError().empty() ? 0 : 5);
}

TEST(TraceDeathTest, AFullDiskStopsTheTraceAtAWholeStepWhileTheBusGoesOn) {
  const std::string path = TempTracePath();
  EXPECT_EXIT(TraceOntoAFullDisk(path), ::testing::ExitedWithCode(0),
              "Bus trace stopped\\. Could not write to the trace file .*: File too large");

  const VcdFile file = ParseVcd(ReadWholeFile(path));
  std::remove(path.c_str());
  ASSERT_EQ(file.error, "");  // no step cut in half
  const std::vector<TraceStep> steps = StepsOf(file);
  ASSERT_FALSE(steps.empty());
  EXPECT_LT(steps.size(), 13u);
  for (const TraceStep& s : steps) EXPECT_TRUE(s.call == "FT_Write" || s.call == "FT_SetBitMode") << s.call;
}

// Files the trace left beside path besides path itself.
std::vector<std::string> Leftovers(const std::string& path) {
  const std::filesystem::path file(path);
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name != file.filename().string() && name.find(file.filename().string()) != std::string::npos) {
      found.push_back(name);
    }
  }
  return found;
}

// Starts a trace on a disk with no room for its header; ends the process
// with 0 when the trace was refused with the reason.
[[noreturn]] void TraceWithNoRoomForTheHeader(const std::string& path) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  const rlim_t room = limit.rlim_cur;
  limit.rlim_cur = 64;
  std::signal(SIGXFSZ, SIG_IGN);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(4);
  RecordingDriver driver;
  ManualClock clock;
  std::string error;
  auto trace = TraceDriver::Create(driver, clock, path, error);
  limit.rlim_cur = room;  // the death test's own record of standard error needs it
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::fprintf(stderr, "%s\n", error.c_str());
  std::exit(trace == nullptr && driver.calls.empty() ? 0 : 5);
}

TEST(TraceDeathTest, AnEarlierTraceStaysWhenTheNewHeaderCannotBeWritten) {
  const std::string path = TempTracePath();
  const std::string earlier = "$comment an earlier trace $end\n#0\n";
  std::ofstream(path, std::ios::binary) << earlier;
  EXPECT_EXIT(TraceWithNoRoomForTheHeader(path), ::testing::ExitedWithCode(0),
              "Could not write to the trace file .*: File too large");
  EXPECT_EQ(ReadWholeFile(path), earlier);
  EXPECT_EQ(Leftovers(path), std::vector<std::string>{});
  std::remove(path.c_str());
}
#endif

}  // namespace
}  // namespace quillon::test
