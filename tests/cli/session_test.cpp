// quillonctl's session and batch on simulated kits in this process: a bus
// call the kit refuses while the kit is opened or closed fails the run, in
// one session and for each kit of a batch; serial numbers from the kits
// reach messages with their control characters escaped.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "chip/kit.h"
#include "link/printable_text.h"
#include "session/bench.h"
#include "cli/session_view.h"
#include "cli/step_parser.h"
#include "link/clock.h"
#include "sim/sim_kit.h"

namespace quillon::test {
namespace {

using cli::Invocation;

// A stream in memory, read back as text.
class Captured {
 public:
  Captured() : file_(open_memstream(&text_, &size_)) {}
  ~Captured() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(text_);
  }
  std::FILE* File() const { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

struct SessionRun {
  int exitCode = -1;
  std::string out, err;
  int bitModes = 0;  // bit-mode settings that reached the board
};

SessionRun RunOneSession(const SimKitOptions& kit, const std::vector<std::string>& steps) {
  std::vector<std::string> args = {"--driver", "sim"};
  args.insert(args.end(), steps.begin(), steps.end());
  const Invocation invocation = cli::ParseInvocation(args);
  ManualClock clock;
  SimKit sim(kit, clock);
  Captured out, err;
  cli::StandardOutput standardOutput(out.File());
  const cli::SessionOutput output(invocation.options, standardOutput, err.File());
  SessionRun run;
  run.exitCode = cli::RunSession(invocation, sim, clock, output, [] { return StopRequest{}; });
  run.out = out.Text();
  run.err = err.Text();
  run.bitModes = sim.Counts().bitModes;
  return run;
}

// One kit's batch ("power on"); bitModes: the bit-mode settings that
// reached its board.
KitRecord RunOneKitBatch(const SimKitOptions& kit, int* bitModes = nullptr) {
  BatchPlan plan;
  plan.steps = {PowerStep{true}};
  plan.noWait = true;
  SimKit* made = nullptr;
  plan.makeDriver = [&kit, &made](Clock& clock, const BatchTarget&) {
    MadeDriver driver;
    auto sim = std::make_unique<SimKit>(kit, clock);
    made = sim.get();
    driver.sim = made;
    driver.driver = std::move(sim);
    return driver;
  };
  // The kit's record is done while its driver is still there.
  struct CountingView final : BenchView {
    SessionView kit;
    SimKit*& made;
    int* bitModes;
    CountingView(SimKit*& m, int* b) : made(m), bitModes(b) {}
    SessionView& KitView(std::size_t) override { return kit; }
    void Done(std::size_t, const KitRecord&) override {
      if (bitModes != nullptr && made != nullptr) *bitModes = made->Counts().bitModes;
    }
  } view(made, bitModes);
  return RunBatch({{0, kit.serial, kit.serial, "1-1", kit.serial}}, plan, view).at(0);
}

SimKitOptions RefusingBitModeSetting(int at) {
  SimKitOptions kit;
  kit.faults.bitModes.at = at;
  return kit;
}

const std::string kRefused =
    "the kit refused a bus call (Could not enable Bit-Bang mode.); the chip could not be reached";

TEST(RefusedWhileOpeningOrClosing, FailsTheSession) {
  const SessionRun clean = RunOneSession({}, {"power", "on"});
  ASSERT_EQ(clean.exitCode, 0) << clean.err;
  ASSERT_GT(clean.bitModes, 2);

  const SessionRun open = RunOneSession(RefusingBitModeSetting(1), {"power", "on"});
  EXPECT_EQ(open.exitCode, 1);
  EXPECT_EQ(open.out, "");
  EXPECT_EQ(open.err, "quillonctl: Could not enable Bit-Bang mode.\nquillonctl: open: " + kRefused + "\n");

  // The last bit-mode setting of the session is the close's.
  const SessionRun close = RunOneSession(RefusingBitModeSetting(clean.bitModes), {"power", "on"});
  EXPECT_EQ(close.exitCode, 1);
  EXPECT_EQ(close.out, "power: on\n");
  EXPECT_EQ(close.err, "quillonctl: Could not enable Bit-Bang mode.\nquillonctl: close: " + kRefused + "\n");
}

TEST(RefusedWhileOpeningOrClosing, FailsTheKitOfABatch) {
  int total = 0;
  const KitRecord clean = RunOneKitBatch({}, &total);
  ASSERT_EQ(clean.exitCode, 0) << clean.error;
  ASSERT_GT(total, 2);

  const KitRecord open = RunOneKitBatch(RefusingBitModeSetting(1));
  EXPECT_EQ(open.exitCode, 1);
  EXPECT_EQ(open.failedStep, "open");
  EXPECT_EQ(open.error, kRefused);

  const KitRecord close = RunOneKitBatch(RefusingBitModeSetting(total));
  EXPECT_EQ(close.exitCode, 1);
  EXPECT_EQ(close.failedStep, "close");
  EXPECT_EQ(close.error, kRefused);
  EXPECT_EQ(close.before.config, 0x80) << "the steps ran";
}

// A serial number from the kits or the command line in the open failure's
// detail: control characters escaped.
TEST(OpenFailure, ShowsSerialNumbersWithTheirControlCharactersEscaped) {
  ManualClock clock;
  SimBench bench;
  bench.kits.resize(2);
  bench.kits[0].serial = "QSIM\x1b[2J";
  bench.kits[1].serial = "QSIM\xc2\x9b" "0m";
  SimKit sim(bench, clock);
  Kit kit(sim, clock);
  KitSelector selector;
  selector.serial = "ASK\x07";
  const Outcome<> open = kit.Open(selector);
  ASSERT_EQ(open.result, Result::NotOpened);
  std::string detail;
  for (const Notice& notice : open.notices) detail += notice.message.detail;
  EXPECT_EQ(ShownText(detail),
            "No kit with the serial number ASK\\x07 is attached.\n"
            "The kits attached: QSIM\\x1B[2J, QSIM\\u009B0m (index 0 to 1).");
}

// Clone boards with one serial number: that serial opens neither (naming
// both), their USB paths tell them apart.
TEST(OpenFailure, ASerialTwoKitsShareOpensNeitherAndAPathOpensOne) {
  ManualClock clock;
  SimBench bench;
  bench.kits.resize(3);
  bench.kits[0].serial = "CLONE";
  bench.kits[1].serial = "OWN";
  bench.kits[2].serial = "CLONE";
  bench.kits[2].internalCap = false;
  struct Case {
    KitSelector selector;
    std::string detail;  // empty: opens
    int opened = -1;     // the kit it opened
  };
  KitSelector shared, byPath, nowhere, own;
  shared.serial = "CLONE";
  byPath.usbPath = "1-3";
  nowhere.usbPath = "2-1";
  own.serial = "OWN";
  const Case cases[] = {
      {shared,
       "The kits with the index 0 and 2 share the serial number CLONE (USB paths 1-1 and 1-3).\n"
       "Choose one of them by its index or its USB path."},
      {nowhere, "No kit is attached at the USB path 2-1.\nThe kits attached: CLONE at 1-1, OWN at 1-2, CLONE at 1-3."},
      {byPath, "", 2},
      {own, "", 1},
  };
  for (const Case& c : cases) {
    SimKit sim(bench, clock);
    Kit kit(sim, clock);
    const Outcome<> open = kit.Open(c.selector);
    std::string detail;
    for (const Notice& notice : open.notices) detail += notice.message.detail;
    EXPECT_EQ(ShownText(detail), c.detail);
    if (c.detail.empty()) {
      EXPECT_EQ(open.result, Result::Done);
      EXPECT_EQ(sim.Current(), c.opened);
    } else {
      EXPECT_EQ(open.result, Result::NotOpened);
      EXPECT_EQ(sim.Counts().opens, 0) << "no kit opened";
    }
    kit.Close();
  }
}

}  // namespace
}  // namespace quillon::test
