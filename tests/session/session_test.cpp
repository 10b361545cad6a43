// One kit's session and the bench of many, below every front end, on
// simulated kits and the simulated clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/printable_text.h"
#include "session/bench.h"
#include "session/exit_codes.h"
#include "session/kit_session.h"
#include "session/watch.h"
#include "sim/sim_kit.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

// What a view was told, one line per call.
class RecordingView final : public SessionView {
 public:
  void StepBegins(const std::string& name, const Step*) override { Add("begins " + name); }
  void StepDone(const StepResult& result, const Step*) override {
    Add("done " + result.step + (result.Failed() ? ": " + result.failure.text : ""));
  }
  void Stopped(const std::string& text) override { Add("stopped: " + text); }
  std::vector<std::string> Lines() {
    const std::lock_guard<std::mutex> hold(lock_);
    return lines_;
  }

 private:
  void Add(const std::string& line) {
    const std::lock_guard<std::mutex> hold(lock_);
    lines_.push_back(line);
  }
  std::mutex lock_;
  std::vector<std::string> lines_;
};

ProgramStep Monostable() {
  ProgramStep step;
  step.mode = OpMode::Monostable;
  return step;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quillon-session-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// The backup comes before the first step that writes, once; the view hears
// of each step as it begins and ends; the record holds what was written.
TEST_F(SessionTest, TheBackupComesBeforeTheFirstWriteOnce) {
  ManualClock clock;
  SimKit sim(SimKitOptions{}, clock);
  RecordingView view;
  const StopControl stop;
  SessionSettings settings;
  settings.backupDir = dir_.string();
  KitSession session(sim, clock, settings, stop, view);
  RunSteps(session, {}, {ReadStep{}, Monostable(), TrimStep{5}});
  const KitRecord& record = session.Record();
  EXPECT_EQ(record.exitCode, 0) << record.error;
  EXPECT_EQ(view.Lines(), (std::vector<std::string>{"begins open", "begins read", "done read", "begins backup",
                                                      "done backup", "begins program", "done program", "begins trim",
                                                      "done trim"}));
  ASSERT_FALSE(record.backup.empty());
  EXPECT_TRUE(fs::exists(record.backup));
  EXPECT_EQ(fs::path(record.backup).parent_path(), dir_);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "one backup";
  EXPECT_EQ(record.programmed.config, 0x08);
  EXPECT_EQ(record.programmed.trim, 5);
  EXPECT_EQ(record.readBack.config, 0x88) << "as read: bit 7 the part";
}

// A dry run makes no backup and writes nothing; a stop ends the session
// before its next step, with the supply off.
TEST_F(SessionTest, ADryRunWritesNothingAndAStopEndsBeforeTheNextStep) {
  ManualClock clock;
  SimKit sim(SimKitOptions{}, clock);
  RecordingView view;
  StopControl stop;
  int asked = 0;
  stop.check = [&asked] {
    return ++asked < 3 ? StopRequest{} : StopRequest{130, "stopped by SIGINT", true, 2, "SIGINT"};
  };
  SessionSettings settings;
  settings.dryRun = true;
  settings.backupDir = dir_.string();
  KitSession session(sim, clock, settings, stop, view);
  RunSteps(session, {}, {Monostable(), TrimStep{5}, ReadStep{}});
  const KitRecord& record = session.Record();
  EXPECT_EQ(record.exitCode, 130);
  EXPECT_EQ(record.failedStep, "trim");
  EXPECT_EQ(ShownText(record.error), "stopped by SIGINT before 'trim 5'");
  EXPECT_TRUE(record.dryRun);
  EXPECT_FALSE(record.programmed.config) << "a plan is not a write";
  EXPECT_TRUE(fs::is_empty(dir_)) << "no backup in a dry run";
  EXPECT_EQ(sim.Config(), 0x80) << "nothing written";
  EXPECT_FALSE(sim.Powered()) << "the supply off at the end";
  EXPECT_EQ(ShownText(view.Lines().back()), "stopped: stopped by SIGINT before 'trim 5'");
}

// A verify that names the trim compares it, says which steps make the chip
// so, and fails on a part without the capacitor; it writes nothing.
TEST(SessionVerify, ATrimNamedIsComparedAndNamedInTheAdvice) {
  struct Case {
    bool internalCap;
    std::optional<Counter> counter;
    int trim;
    int exitCode;
    std::string error;
  };
  const std::vector<Case> cases = {
      {true, std::nullopt, 0, 0, ""},
      {true, std::nullopt, -12, 3,
       "the chip differs in trim (the chip holds 0, not -12); 'trim -12' writes what was named"},
      {true, Counter::X1K, 5, 3,
       "the chip differs in counter (the chip holds 1, not 1K) and trim (the chip holds 0, not 5); "
       "'program --counter 1K' and 'trim 5' write what was named"},
      {false, std::nullopt, 0, 4, "Device has no 'C' suffix for internal CAP."},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    SimKitOptions options;
    options.internalCap = c.internalCap;
    SimKit sim(options, clock);
    SessionView view;
    const StopControl stop;
    KitSession session(sim, clock, SessionSettings{}, stop, view);
    VerifyStep verify;
    verify.counter = c.counter;
    verify.trim = c.trim;
    RunSteps(session, {}, {verify});
    const KitRecord& record = session.Record();
    EXPECT_EQ(record.exitCode, c.exitCode) << c.error;
    EXPECT_EQ(record.error, c.error);
    EXPECT_EQ(sim.Config() & 0x7F, 0) << "nothing written";
    EXPECT_EQ(DescribeStep(verify), c.counter ? "verify --counter 1K --trim 5" : "verify --trim " + std::to_string(c.trim));
  }
}

// A bench runs a script's own work on each open kit; a kit not reached at
// its first attempt runs again, and the view hears of the retry.
class BenchViewLog final : public BenchView {
 public:
  explicit BenchViewLog(std::size_t kits) : views_(kits) {}
  SessionView& KitView(std::size_t slot) override { return views_[slot]; }
  void Retry(std::size_t slot, int retry, int retries, const std::string& step, const std::string& why) override {
    const std::lock_guard<std::mutex> hold(lock_);
    retries_.push_back(std::to_string(slot) + ": retry " + std::to_string(retry) + " of " + std::to_string(retries) +
                       " after " + step + ": " + why);
  }
  void Done(std::size_t slot, const KitRecord& record) override {
    const std::lock_guard<std::mutex> hold(lock_);
    done_.push_back(std::to_string(slot) + ": " + std::to_string(record.exitCode));
  }
  std::vector<std::string> retries_, done_;

 private:
  std::vector<RecordingView> views_;
  std::mutex lock_;
};

TEST(Bench, RunsTheWorkOnEachKitAndRetriesAKitNotReached) {
  std::vector<SimKitOptions> kits(3);
  for (std::size_t i = 0; i < kits.size(); ++i) kits[i].serial = "QSIM000" + std::to_string(i + 1);
  kits[1].faults.pinReads.at = 3;  // a refused pin read: the first attempt cannot trust what it reads
  std::vector<BatchTarget> targets;
  for (std::size_t i = 0; i < kits.size(); ++i) {
    targets.push_back({static_cast<int>(i), kits[i].serial, kits[i].serial, "1-" + std::to_string(i + 1),
                       kits[i].serial});
  }
  BatchPlan plan;
  plan.noWait = true;
  plan.retry = 1;
  plan.tool = "session test";
  // Each kit's thread makes the whole bench and opens its kit by serial number.
  plan.makeDriver = [&kits](Clock& clock, const BatchTarget&) {
    MadeDriver made;
    made.driver = std::make_unique<SimKit>(SimBench{kits, 0}, clock);
    return made;
  };
  std::mutex worked;
  std::vector<std::string> serials;
  plan.work = [&worked, &serials](KitSession& session, const BatchTarget& target) {
    {
      const std::lock_guard<std::mutex> hold(worked);
      serials.push_back(target.listedSerial);
    }
    if (session.Run(Monostable()).Failed()) return;
    session.Run(ReadStep{});
  };
  BenchViewLog view(kits.size());
  const std::vector<KitRecord> records = RunBatch(targets, plan, view);
  ASSERT_EQ(records.size(), 3u);
  for (const KitRecord& record : records) {
    SCOPED_TRACE(record.serial);
    EXPECT_EQ(record.exitCode, 0) << record.error;
    EXPECT_EQ(record.version, "session test");
    EXPECT_EQ(record.programmed.config, 0x08);
    EXPECT_EQ(record.verified, true);
  }
  EXPECT_EQ(records[0].attempts + records[1].attempts + records[2].attempts, 4) << "one kit ran twice";
  ASSERT_EQ(view.retries_.size(), 1u);
  EXPECT_NE(view.retries_[0].find(": retry 1 of 1 after read: the kit refused a bus call"), std::string::npos)
      << view.retries_[0];
  EXPECT_EQ(view.done_.size(), 3u);
  EXPECT_EQ(serials.size(), 3u) << "the work runs once the kit is open and its first read done";
}

// A production loop runs each kit once each time it is plugged in, known by
// its USB path: two clones sharing a serial number count apart, a kit
// pulled out and plugged in again runs again, and a stop ends the loop.
class WatchViewLog final : public WatchView {
 public:
  SessionView& KitView(std::size_t) override { return view_; }
  void Arrived(std::size_t slot, const BatchTarget& target) override {
    const std::lock_guard<std::mutex> hold(lock_);
    arrived_.push_back(std::to_string(slot) + ":" + target.listedSerial + "@" + target.usbPath);
  }
  void Done(std::size_t, const KitRecord&) override {
    const std::lock_guard<std::mutex> hold(lock_);
    ++done_;
  }
  std::vector<std::string> arrived_;
  int done_ = 0;

 private:
  RecordingView view_;
  std::mutex lock_;
};

TEST(Watch, EachKitRunsOnceEachTimeItIsPluggedIn) {
  std::vector<SimKitOptions> kits(3);
  kits[0].serial = "QSIM0001";
  kits[1].serial = kits[2].serial = "CLONE";
  ManualClock clock;
  SimKit all(SimBench{kits, 0}, clock);
  const std::vector<KitEntry> entries = all.ListKits().kits;
  // What each poll finds: kits of the bench by index.
  const std::vector<std::vector<int>> polls = {{0}, {0, 1}, {0, 1}, {1, 2}, {0, 1, 2}, {0, 1, 2}};
  std::size_t poll = 0;
  WatchPlan watch;
  watch.listKits = [&] {
    KitList list;
    for (const int i : polls[std::min(poll, polls.size() - 1)]) {
      list.kits.push_back(entries[static_cast<std::size_t>(i)]);
      list.kits.back().index = static_cast<int>(list.kits.size()) - 1;
    }
    ++poll;
    return list;
  };
  BatchPlan plan;
  plan.noWait = true;
  plan.tool = "session test";
  plan.steps = {Monostable()};
  plan.makeDriver = [&kits](Clock& kitClock, const BatchTarget&) {
    MadeDriver made;
    made.driver = std::make_unique<SimKit>(SimBench{kits, 0}, kitClock);
    return made;
  };
  // The loop waits between polls; a stop comes after the last one.
  plan.control.wait = [&poll, &polls](int) {
    return poll >= polls.size() ? StopRequest{130, "stopped by SIGINT"} : StopRequest{};
  };
  WatchViewLog view;
  const std::vector<KitRecord> records = RunWatch(plan, watch, view);
  EXPECT_EQ(view.arrived_, (std::vector<std::string>{"0:QSIM0001@1-1", "1:CLONE@1-2", "2:CLONE@1-3", "3:QSIM0001@1-1"}));
  ASSERT_EQ(records.size(), 4u);
  for (const KitRecord& record : records) {
    SCOPED_TRACE(record.usbPath);
    EXPECT_EQ(record.exitCode, 0) << record.error;
    EXPECT_EQ(record.programmed.config, 0x08);
  }
  EXPECT_EQ(records[2].serial, "CLONE");
  EXPECT_EQ(records[2].usbPath, "1-3");
  EXPECT_EQ(view.done_, 4);

  // A loop that ends by its count of kits takes no kit past it.
  poll = 0;
  watch.most = 2;
  plan.control.wait = [](int) { return StopRequest{}; };
  WatchViewLog counted;
  EXPECT_EQ(RunWatch(plan, watch, counted).size(), 2u);
  EXPECT_EQ(counted.arrived_, (std::vector<std::string>{"0:QSIM0001@1-1", "1:CLONE@1-2"}));
}

TEST(Bench, EachKitsTraceIsNamedByItsSerialNumber) {
  struct Case {
    std::string path;
    BatchTarget target;
    std::string traced;
  };
  const Case cases[] = {
      {"bus.vcd", {0, "QSIM0001", "QSIM0001", "1-1", "QSIM0001"}, "bus-QSIM0001.vcd"},
      {"/tmp/run.2/bus", {0, "QSIM0001", "QSIM0001", "1-1", "QSIM0001"}, "/tmp/run.2/bus-QSIM0001"},
      {"traces/.vcd", {0, "QSIM0001", "QSIM0001", "1-1", "QSIM0001"}, "traces/.vcd-QSIM0001"},
      // Two kits share the serial number: each is told apart by its index.
      {"bus.vcd", {2, "", "CLONE", "1-3", "CLONE#2"}, "bus-CLONE-2.vcd"},
      {"bus.vcd", {1, "", "", "1-2", "#1"}, "bus-no-serial-1.vcd"},
      {"bus.vcd", {0, "A/../x\x1b", "A/../x\x1b", "1-1", "x"}, "bus-A%2F%2E%2E%2Fx%1B.vcd"},
  };
  for (const Case& c : cases) EXPECT_EQ(KitTracePath(c.path, c.target), c.traced) << c.path;
}

}  // namespace
}  // namespace quillon::test
