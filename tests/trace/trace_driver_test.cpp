#include "link/printable_text.h"
#include "link/trace_driver.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link/forwarding_driver.h"
#include "link/pin_driver.h"
#include "tests/support/bus_chain.h"
#include "tests/support/recording_driver.h"
#include "tests/trace/trace_steps.h"
#include "tests/trace/vcd_reader.h"

namespace quillon::test {
namespace {

const char* const kBusCalls[] = {"FT_Write", "FT_SetBitMode", "FT_GetBitMode", "FT_Purge"};

std::vector<Call> BusCalls(const RecordingDriver& driver) {
  std::vector<Call> calls;
  for (const Call& c : driver.calls) {
    for (const char* name : kBusCalls) {
      if (c.name == name) calls.push_back(c);
    }
  }
  return calls;
}

const char* Bit(bool high) { return high ? "1" : "0"; }

// A pin driver whose board is a recording driver seen through a trace.
struct TracedPins : ::testing::Test {
  RecordingDriver driver;
  ManualClock clock;
  std::string path = TempTracePath();
  std::string error;
  std::unique_ptr<TraceDriver> trace = TraceDriver::Create(driver, clock, path, error);
  BusChain chain{*trace, clock};
  D2xxBinding& d2xx = chain.binding;
  PinDriver& pins = chain.pins;

  void SetUp() override {
    ASSERT_TRUE(trace) << error;
    ASSERT_TRUE(chain.Open());
  }
  void TearDown() override { std::remove(path.c_str()); }

  // Ends the trace (the binding must not be used afterwards) and reads it.
  VcdFile Finish() {
    trace.reset();
    VcdFile file = ParseVcd(ReadWholeFile(path));
    EXPECT_EQ(file.error, "");
    return file;
  }
};

TEST_F(TracedPins, HeaderDeclaresTheChipBusAndCallSignals) {
  const VcdFile file = Finish();
  EXPECT_EQ(file.sections.at("timescale"), "1 us");
  EXPECT_EQ(file.sections.at("version"), "Quillon bus trace");
  EXPECT_NE(file.sections.at("comment").find("driver recording"), std::string::npos);
  EXPECT_TRUE(file.sections.count("date"));

  struct Expected {
    std::string scope, name, initial;
  };
  std::vector<Expected> expected = {
      {"quillon.chip", "supply", "x"}, {"quillon.chip", "trig_b", "x"}, {"quillon.chip", "reset_b", "x"},
      {"quillon.chip", "enable", "x"}, {"quillon.chip", "sense", "x"},  {"quillon.chip", "pacing", "x"}};
  for (const char* vector : {"bus", "dir"}) {
    for (int i = 0; i < 8; ++i) expected.push_back({"quillon.bus", vector + ("[" + std::to_string(i) + "]"), "x"});
  }
  for (const char* call : {"write", "bitmode", "read", "purge", "fail"}) expected.push_back({"quillon.calls", call, "0"});

  ASSERT_EQ(file.vars.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(file.vars[i].scope, expected[i].scope);
    EXPECT_EQ(file.vars[i].name, expected[i].name);
    EXPECT_EQ(file.vars[i].type, "wire");
    EXPECT_EQ(file.vars[i].width, 1);
    EXPECT_EQ(file.At(expected[i].name, 0), expected[i].initial);
  }
  // Nothing ran: only the initial values and the end stamp.
  EXPECT_EQ(file.times, (std::vector<std::int64_t>{0, 1}));
}

TEST_F(TracedPins, EveryCallIsOneStepWithTheLevelsItLeft) {
  pins.LinkStart();
  pins.SetPower(1);
  pins.SetTrigB(0);
  driver.pins = 0x00;  // D3 low: sense high
  pins.ReadSense();
  driver.pins = 0xF7 | 0x08;
  pins.ReadSense();
  pins.SetResetB(0);
  pins.SetEnable(0);
  pins.SetResetB(48);
  pins.LinkShutdown();
  const std::vector<Call> calls = BusCalls(driver);
  const VcdFile file = Finish();

  const std::vector<TraceStep> steps = StepsOf(file);
  ASSERT_EQ(steps.size(), calls.size() + 1);  // and the end stamp
  const std::vector<std::string> senses = {"1", "0"};
  std::size_t reads = 0;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + " " + calls[k].name);
    const TraceStep& s = steps[k];
    EXPECT_EQ(s.call, calls[k].name);
    EXPECT_FALSE(s.failed);
    if (calls[k].name == "FT_Write") {
      const auto byte = static_cast<std::uint8_t>(calls[k].a);
      EXPECT_EQ(s.bus, byte);
      EXPECT_EQ(s.supply, Bit(byte & BitOf(BusLine::Power)));
      EXPECT_EQ(s.trig_b, Bit(!(byte & BitOf(BusLine::TrigB))));
      EXPECT_EQ(s.reset_b, Bit(!(byte & BitOf(BusLine::ResetB))));
      EXPECT_EQ(s.enable, Bit(!(byte & BitOf(BusLine::Enable))));
      EXPECT_EQ(s.pacing, Bit(byte & BitOf(BusLine::Pacing)));
    } else if (calls[k].name == "FT_SetBitMode") {
      EXPECT_EQ(s.dir, static_cast<int>(calls[k].a));
    } else if (calls[k].name == "FT_GetBitMode") {
      ASSERT_LT(reads, senses.size());
      EXPECT_EQ(s.sense, senses[reads++]);
    }
  }
  EXPECT_EQ(steps.back().call, "");

  EXPECT_EQ(file.ChangeCount("write"), driver.Count("FT_Write"));
  EXPECT_EQ(file.ChangeCount("bitmode"), driver.Count("FT_SetBitMode"));
  EXPECT_EQ(file.ChangeCount("read"), driver.Count("FT_GetBitMode"));
  EXPECT_EQ(file.ChangeCount("purge"), 1);
  EXPECT_EQ(file.ChangeCount("fail"), 0);

  // On a manual clock only the two 50 ms sleeps of the link reset take time;
  // every other step is 1 us after the one before.
  std::vector<std::int64_t> gaps;
  for (std::size_t k = 1; k < steps.size(); ++k) {
    if (steps[k].time - steps[k - 1].time != 1) gaps.push_back(steps[k].time - steps[k - 1].time);
  }
  EXPECT_EQ(gaps, (std::vector<std::int64_t>{50'000, 50'000}));
}

TEST_F(TracedPins, FailedCallsToggleFailAndLeaveTheLevels) {
  driver.failAt["FT_SetBitMode"][2] = FT_IO_ERROR;  // LinkReset's own setting
  driver.failAt["FT_GetBitMode"][2] = FT_IO_ERROR;
  driver.failAt["FT_Write"][9] = FT_IO_ERROR;  // the first after LinkStart
  pins.LinkStart();
  driver.pins = 0x00;
  pins.ReadSense();
  driver.pins = 0x08;
  pins.ReadSense();
  pins.SetTrigB(0);
  EXPECT_TRUE(pins.LinkFailed());
  const VcdFile file = Finish();

  EXPECT_EQ(file.ChangeCount("fail"), 3);
  std::vector<std::string> failedCalls;
  const std::vector<TraceStep> steps = StepsOf(file);
  for (std::size_t k = 1; k < steps.size(); ++k) {
    if (!steps[k].failed) continue;
    failedCalls.push_back(steps[k].call);
    const TraceStep& before = steps[k - 1];
    EXPECT_EQ(steps[k].bus, before.bus);
    EXPECT_EQ(steps[k].dir, before.dir);
    EXPECT_EQ(steps[k].sense, before.sense);
    EXPECT_EQ(steps[k].trig_b, before.trig_b);
  }
  EXPECT_EQ(failedCalls, (std::vector<std::string>{"FT_SetBitMode", "FT_GetBitMode", "FT_Write"}));
  EXPECT_EQ(file.ChangeCount("write"), 9);
  EXPECT_EQ(steps.back().call, "");
}

TEST_F(TracedPins, TimeStampsFollowTheClockAndNeverRepeat) {
  // Time 0 is the moment the trace was created; no two steps share a time.
  UCHAR byte = 0;
  DWORD written = 0;
  Notices notices;
  auto write = [&] { d2xx.D2xxWrite(&byte, 1, &written, notices); };
  write();                     // created at clock 0: 1 us after the initial values
  clock.AdvanceMicros(250);
  write();                     // 251
  write();                     // same clock time: 252
  write();                     // 253
  clock.AdvanceMicros(1'000);
  write();                     // 1253: the lead of 3 us is kept
  clock.SleepMs(2);
  const VcdFile file = Finish();  // the end: 3253
  EXPECT_EQ(file.times, (std::vector<std::int64_t>{0, 1, 251, 252, 253, 1253, 3253}));
}

TEST(TraceDriverLoad, PassesMissingEntryPointsAndLoadFailuresThrough) {
  ManualClock clock;
  std::string error;
  const std::string path = TempTracePath();

  RecordingDriver lacking;
  lacking.missing = {"FT_OpenEx", "FT_GetBitMode"};
  auto trace = TraceDriver::Create(lacking, clock, path, error);
  ASSERT_TRUE(trace) << error;
  EXPECT_EQ(trace->Name(), "recording");
  LoadOutcome outcome = trace->Load();
  EXPECT_NE(outcome.library, nullptr);
  EXPECT_FALSE(outcome.entries.FT_OpenEx);
  EXPECT_FALSE(outcome.entries.FT_GetBitMode);
  EXPECT_TRUE(outcome.entries.FT_Write);
  EXPECT_TRUE(outcome.entries.FT_SetBitMode);
  EXPECT_TRUE(outcome.entries.FT_Purge);
  EXPECT_TRUE(outcome.entries.FT_Read);
  trace.reset();

  RecordingDriver refusing;
  refusing.loadFails = true;
  trace = TraceDriver::Create(refusing, clock, path, error);
  ASSERT_TRUE(trace) << error;
  outcome = trace->Load();
  EXPECT_EQ(outcome.library, nullptr);
  EXPECT_EQ(outcome.failureMessage, "recording driver: load refused");
  trace.reset();
  std::remove(path.c_str());
}

// Counts the calls of Finish that reach it.
class FinishCounter final : public ForwardingDriver {
 public:
  explicit FinishCounter(Driver& inner) : ForwardingDriver(inner) {}
  void Finish() override {
    ++finished;
    ForwardingDriver::Finish();
  }
  int finished = 0;
};

// The session's Finish seals the trace and still reaches the driver behind
// it (a fault injector or counter there writes out what it keeps).
TEST(TraceDriverFinish, SealsTheTraceAndReachesTheDriverItWraps) {
  ManualClock clock;
  std::string error;
  const std::string path = TempTracePath();
  RecordingDriver recording;
  FinishCounter inner(recording);
  auto trace = TraceDriver::Create(inner, clock, path, error);
  ASSERT_TRUE(trace) << error;
  trace->Finish();
  EXPECT_EQ(inner.finished, 1);
  trace.reset();
  std::remove(path.c_str());
}

// Counts loads, so a test can tell that nothing reached the driver.
class LoadCounter final : public ForwardingDriver {
 public:
  explicit LoadCounter(Driver& inner) : ForwardingDriver(inner) {}
  LoadOutcome Load() override {
    ++loads;
    return ForwardingDriver::Load();
  }
  int loads = 0;
};

struct UnwritableCase {
  std::string label;
  std::string path;
  std::string reason;
};

void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.label; }

class TraceDriverCreate : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(TraceDriverCreate, RefusesAPathItCannotWriteBeforeAnythingIsLoaded) {
  RecordingDriver recording;
  LoadCounter driver(recording);
  ManualClock clock;
  std::string error;
  EXPECT_EQ(TraceDriver::Create(driver, clock, GetParam().path, error), nullptr);
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  if (!GetParam().path.empty()) {
    EXPECT_NE(ShownText(error).find("\"" + GetParam().path + "\""), std::string::npos) << error;
  }
  EXPECT_EQ(driver.loads, 0);
  EXPECT_TRUE(recording.calls.empty());
}

#if !defined(_WIN32)  // permissions and symbolic links as POSIX has them
// An earlier file at the path is replaced whole, keeps its permissions, and
// a link to it keeps pointing at it.
TEST(TraceDriverReplace, AnEarlierFileIsReplacedOnceTheHeaderIsWritten) {
  const std::string target = TempTracePath("-target");
  const std::string link = TempTracePath("-link");
  for (const std::string& path : {target, link}) {
    SCOPED_TRACE(path);
    std::remove(link.c_str());
    { std::ofstream(target, std::ios::binary) << "an earlier trace, longer than nothing\n"; }
    ::chmod(target.c_str(), 0640);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    RecordingDriver driver;
    ManualClock clock;
    std::string error;
    auto trace = TraceDriver::Create(driver, clock, path, error);
    ASSERT_NE(trace, nullptr) << error;
    trace.reset();
    EXPECT_EQ(ParseVcd(ReadWholeFile(target)).error, "");
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
  }
  std::remove(link.c_str());
  std::remove(target.c_str());
}
#endif

const UnwritableCase kUnwritable[] = {
    {"MissingFolder", "/nonexistent-quillon/trace.vcd", "No such file or directory"},
    {"Folder", "/", "Is a directory"},
#if !defined(_WIN32)
    // Windows has no device that is always full.
    {"FullDisk", "/dev/full", "No space left on device"},
#endif
    {"NoName", "", "No trace file name given."},
};

INSTANTIATE_TEST_SUITE_P(Paths, TraceDriverCreate, ::testing::ValuesIn(kUnwritable),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace quillon::test
