// The one way both programs make their driver: a row of the driver table,
// the simulated kit with the bench the options ask for (and reachable
// afterwards), and the bus trace around either.

#include "link/printable_text.h"
#include "options/make_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "chip/kit.h"
#include "sim/sim_kit.h"

namespace quillon {
namespace {

TEST(MakeDriver, MakesTheNamedDriver) {
  ManualClock clock;
  KitOptions options;
  options.driver = "d2xx";
  const MadeDriver d2xx = MakeDriver(options, clock);
  ASSERT_NE(d2xx.driver, nullptr) << d2xx.error;
  EXPECT_EQ(d2xx.driver->Name(), "d2xx");
  // sim is set only when the simulated kit was made, so callers can test it for null.
  EXPECT_EQ(d2xx.sim, nullptr);

  options.driver = "sim";
  const MadeDriver sim = MakeDriver(options, clock);
  ASSERT_NE(sim.driver, nullptr) << sim.error;
  EXPECT_EQ(sim.driver->Name(), "sim");
  // sim points at the object that driver owns, so it must not be used after driver is gone.
  EXPECT_EQ(sim.sim, sim.driver.get()) << "no trace: the simulated kit is the driver";

  options.driver = "usb";
  const MadeDriver unknown = MakeDriver(options, clock);
  EXPECT_EQ(unknown.driver, nullptr);
  EXPECT_EQ(unknown.error, "unknown driver 'usb' (d2xx, libftdi or sim)");
  // badTrace separates the two failures: false for an unknown driver, true for a trace file that
  // cannot be written.
  EXPECT_FALSE(unknown.badTrace);
}

TEST(MakeDriver, TheSimulatedKitHoldsTheBenchOfTheOptions) {
  KitOptions options;
  // ReadKitOption fills options and returns the error text, empty on success. ASSERT stops at the
  // first refusal because the bench checks need every option in place.
  ASSERT_EQ(ReadKitOption("--driver", "sim", options), "");
  ASSERT_EQ(ReadKitOption("--sim-part", "ZT7410", options), "");
  ASSERT_EQ(ReadKitOption("--sim-kits", "2", options), "");
  ASSERT_EQ(ReadKitOption("--sim-kit", "LAB-X,part=ZT7410C,fail-write=30", options), "");
  ASSERT_EQ(ReadKitOption("--sim-latency-us", "0x10", options), "");
  ManualClock clock;
  SimKitOptions kept;
  kept.config = 0x15;
  const MadeDriver made = MakeDriver(options, clock, kept);
  ASSERT_NE(made.sim, nullptr) << made.error;
  // The two numbered kits come first and the named one after them, which fixes the indexes 0 to 2
  // used below.
  EXPECT_EQ(made.driver->ListKits().Serials(), "QSIM0001, QSIM0002, LAB-X");
  const SimBench& bench = made.sim->Bench();
  EXPECT_EQ(bench.latencyMicros, 16);
  // --sim-part ZT7410 sets the numbered kits, while LAB-X overrides it with its own part=ZT7410C,
  // so only kits[2] has internalCap.
  EXPECT_FALSE(bench.kits[0].internalCap);
  EXPECT_EQ(bench.kits[1].config, 0x15) << "every kit starts from the kept one";
  EXPECT_TRUE(bench.kits[2].internalCap);
  EXPECT_EQ(bench.kits[2].faults.writes.at, 30);
}

// Nothing is put between the two parts, so TempDir() has to end in a path separator.
std::string TempPath(const char* name) { return ::testing::TempDir() + name; }

TEST(MakeDriver, PutsATraceAroundTheDriverAndKeepsTheSimulatedKitReachable) {
  const std::string path = TempPath("make_driver_trace.vcd");
  KitOptions options;
  options.driver = "sim";
  options.tracePath = path;
  ManualClock clock;
  {
    // The driver lives only in this block. It is destroyed before the file is read below, so the
    // trace is read after its writer has gone.
    MadeDriver made = MakeDriver(options, clock);
    ASSERT_NE(made.driver, nullptr) << made.error;
    ASSERT_NE(made.sim, nullptr);
    EXPECT_NE(made.sim, made.driver.get()) << "the trace is in front";
    // Declared after made, so the kit is destroyed before the driver it was given.
    Kit kit(*made.driver, clock);
    ASSERT_TRUE(kit.Open().Succeeded());
    kit.Close();
    EXPECT_GT(made.sim->Counts().writes, 0) << "the calls went through the trace to the kit";
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // The text is already in memory, so the file goes before the checks, whatever they find.
  std::remove(path.c_str());
  EXPECT_NE(text.str().find("$enddefinitions"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("supply"), std::string::npos);
}

TEST(MakeDriver, AnUnwritableTraceIsAUsageErrorWithNoDriver) {
  KitOptions options;
  options.driver = "sim";
  options.tracePath = "/nonexistent-quillon/bus.vcd";
  ManualClock clock;
  const MadeDriver made = MakeDriver(options, clock);
  EXPECT_EQ(made.driver, nullptr);
  EXPECT_EQ(made.sim, nullptr);
  EXPECT_TRUE(made.badTrace);
  // The text after the last colon is the system's own wording for a missing directory, so this
  // check depends on the platform.
  EXPECT_EQ(ShownText(made.error), "Cannot write the trace file \"/nonexistent-quillon/bus.vcd\": No such file or directory");
}

}  // namespace
}  // namespace quillon
