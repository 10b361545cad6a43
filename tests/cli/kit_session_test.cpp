// One kit's session step by step, as a script drives it: the open, each
// step and the close each give their result, a stop before a step and a
// backup that cannot be made fail that step, and a lenient session goes on
// past a bus call the kit refused where a strict one fails.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "link/clock.h"
#include "link/printable_text.h"
#include "session/kit_session.h"
#include "sim/sim_kit.h"

namespace quillon::test {
namespace {

struct Bench {
  explicit Bench(SimKitOptions kit = {}, SessionSettings settings = {}) : sim(kit, clock) {
    session = std::make_unique<KitSession>(sim, clock, std::move(settings), stop, view);
  }
  ManualClock clock;
  SimKit sim;
  StopControl stop;
  SessionView view;
  std::unique_ptr<KitSession> session;
};

SimKitOptions RefusingBitMode() {
  SimKitOptions kit;
  kit.faults.bitModes.always = true;
  return kit;
}

// A bus call the kit refuses, strict or not: the open, a step and the close.
TEST(KitSessionResults, ARefusedBusCallFailsOnlyAStrictSession) {
  for (const bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "strict" : "lenient");
    SessionSettings settings;
    settings.strict = strict;
    Bench bench(RefusingBitMode(), settings);
    const StepResult open = bench.session->Open({});
    EXPECT_EQ(open.step, "open");
    EXPECT_GT(open.refusedCalls, 0);
    EXPECT_GT(open.notices.CountOf("Could not enable Bit-Bang mode."), 0) << "what the open went on past, also when it succeeded";
    EXPECT_EQ(open.Failed(), strict);
    if (strict) {
      EXPECT_EQ(open.failure.kind, StepFailureKind::Refused);
      EXPECT_EQ(bench.session->Record().failedStep, "open");
      EXPECT_EQ(bench.session->Record().exitCode, 1);
      continue;
    }
    const StepResult read = bench.session->Run(ReadStep{});
    EXPECT_EQ(read.step, "read");
    EXPECT_FALSE(read.Failed()) << read.failure.text;
    EXPECT_TRUE(read.config.has_value());
    const StepResult close = bench.session->Close();
    EXPECT_EQ(close.step, "close");
    EXPECT_FALSE(close.Failed()) << close.failure.text;
    EXPECT_EQ(bench.session->Record().exitCode, 0);
  }
}

TEST(KitSessionResults, AStopFailsTheStepItCameBeforeWithItsExitCode) {
  Bench bench;
  ASSERT_FALSE(bench.session->Open({}).Failed());
  bench.stop.check = [] { return StopRequest{143, "stopped by SIGTERM", true, SIGTERM, "SIGTERM"}; };
  TrimStep trim;
  trim.value = 12;
  const StepResult stopped = bench.session->Run(trim);
  EXPECT_EQ(stopped.step, "trim");
  EXPECT_EQ(stopped.failure.kind, StepFailureKind::Stopped);
  EXPECT_EQ(stopped.failure.stopCode, 143);
  EXPECT_EQ(ShownText(stopped.failure.text), "stopped by SIGTERM before 'trim 12'");
  EXPECT_EQ(bench.session->Record().exitCode, 143);
  EXPECT_EQ(bench.sim.Trim(), 127) << "nothing written";
  bench.session->Close();
}

TEST(KitSessionResults, ABackupThatCannotBeMadeFailsTheFirstWrite) {
  SessionSettings settings;
  settings.backupDir = "/nonexistent-folder-of-the-test";
  Bench bench({}, settings);
  ASSERT_FALSE(bench.session->Open({}).Failed());
  EXPECT_FALSE(bench.session->Run(ReadStep{}).Failed()) << "a read writes nothing: no backup yet";
  TrimStep trim;
  trim.value = 12;
  const StepResult backup = bench.session->Run(trim);
  EXPECT_EQ(backup.step, "backup");
  EXPECT_EQ(backup.failure.kind, StepFailureKind::SettingsFile);
  EXPECT_NE(backup.failure.text.find("nothing was written to the chip"), std::string::npos) << backup.failure.text;
  EXPECT_EQ(bench.session->Record().failedStep, "backup");
  EXPECT_EQ(bench.session->Record().exitCode, 2);
  EXPECT_EQ(bench.sim.Trim(), 127) << "nothing written";
  bench.session->Close();
}

}  // namespace
}  // namespace quillon::test
