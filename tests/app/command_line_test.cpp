/*
 * Checks how command-line words become Options, and how Options become a driver. ParseCommandLine
 * takes the words without the program name and returns an action together with the options or an
 * error text; the options count when the action is Run, the text when it is Error. MakeSimBench
 * turns accepted options into the list of simulated kits, and MakeDriver builds the named driver
 * from the same options and a clock. Rows of arguments with their expected outcome drive the
 * larger tests.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "app/driver_choice.h"

namespace quillon::app {
namespace {

using Action = ParseResult::Action;

TEST(CommandLine, NoArgumentsRunTheDefaultDriver) {
  const ParseResult r = ParseCommandLine({});
  EXPECT_EQ(r.action, Action::Run);
#if defined(_WIN32)
  EXPECT_EQ(r.options.driver, "d2xx");
#else
  EXPECT_EQ(r.options.driver, "libftdi");
#endif
  EXPECT_EQ(r.options.simPart, "ZT7410C");
}

struct Accepted {
  std::vector<std::string> args;
  std::string driver;
  std::string simPart;
};

TEST(CommandLine, AcceptsEveryDriverAndPartInBothSpellings) {
  // The rows also show that the order of options is free, that a part name in lower case comes
  // back in capitals, and that simPart is ZT7410C when not given, even for drivers that are not
  // simulated.
  const Accepted cases[] = {
      {{"--driver", "d2xx"}, "d2xx", "ZT7410C"},
      {{"--driver=libftdi"}, "libftdi", "ZT7410C"},
      {{"--driver", "sim"}, "sim", "ZT7410C"},
      {{"--driver", "sim", "--sim-part", "ZT7410"}, "sim", "ZT7410"},
      {{"--sim-part=ZT7410C", "--driver=sim"}, "sim", "ZT7410C"},
      {{"--driver", "sim", "--sim-part", "zt7410"}, "sim", "ZT7410"},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ParseResult r = ParseCommandLine(c.args);
    // Stops at the first refused row and prints the reason, as the options of a refused line mean
    // nothing.
    ASSERT_EQ(r.action, Action::Run) << r.error;
    EXPECT_EQ(r.options.driver, c.driver);
    EXPECT_EQ(r.options.simPart, c.simPart);
  }
}

TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
  EXPECT_EQ(ParseCommandLine({"--driver", "sim", "--help"}).action, Action::Help);
  EXPECT_EQ(ParseCommandLine({"-h"}).action, Action::Help);
  EXPECT_EQ(ParseCommandLine({"--version"}).action, Action::Version);
  EXPECT_NE(UsageText("quillon").find("--driver d2xx|libftdi|sim"), std::string::npos);
  EXPECT_NE(VersionText().find("15.0729"), std::string::npos);
}

TEST(CommandLine, RejectsWhatItDoesNotKnow) {
  // Unknown options, a stray word, a missing value and an unknown driver are all errors. After
  // "--driver=" the value is empty, and the next word is not taken in its place.
  const std::vector<std::vector<std::string>> cases = {
      {"--frobnicate"},           {"-x"},
      {"stray"},                  {"--driver"},
      {"--driver", "usb"},        {"--driver=", "sim"},
      {"--sim-part", "ZT7411"},   {"--sim-part", "ZT7410"},  // needs --driver sim
      {"--driver", "sim", "--sim-part"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    const ParseResult r = ParseCommandLine(args);
    EXPECT_EQ(r.action, Action::Error);
    EXPECT_FALSE(r.error.empty());
  }
  EXPECT_EQ(kUsageExitCode, 2);
}

TEST(CommandLine, ChoosesAKitBySerialOrIndex) {
  const ParseResult bySerial = ParseCommandLine({"--device", "FT1XYZ"});
  ASSERT_EQ(bySerial.action, Action::Run) << bySerial.error;
  EXPECT_EQ(bySerial.options.kit.serial, "FT1XYZ");
  const ParseResult byIndex = ParseCommandLine({"--index=2"});
  ASSERT_EQ(byIndex.action, Action::Run) << byIndex.error;
  EXPECT_EQ(byIndex.options.kit.index, 2);
  // An index leaves the serial unused, so BySerial tells the two ways of choosing apart. With
  // neither option the choice is index 0.
  EXPECT_FALSE(byIndex.options.kit.BySerial());
  const ParseResult none = ParseCommandLine({});
  EXPECT_EQ(none.options.kit.index, 0);
  EXPECT_FALSE(none.options.kit.BySerial());
}

TEST(CommandLine, SimulatesSeveralKits) {
  // Three numbered kits are made, all ZT7410. QSIM0002 names one of them and changes its config;
  // LAB-X matches none and is added, giving 3 + 1 = 4, with its own part overriding the common
  // one.
  const ParseResult r =
      ParseCommandLine({"--driver", "sim", "--sim-part", "ZT7410", "--sim-kits", "3", "--sim-kit", "QSIM0002,config=5",
                        "--sim-kit", "LAB-X,part=ZT7410C", "--device", "LAB-X"});
  ASSERT_EQ(r.action, Action::Run) << r.error;
  std::string error;
  const SimBench bench = MakeSimBench(r.options, error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(bench.kits.size(), 4u);
  EXPECT_EQ(bench.kits[0].serial, "QSIM0001");
  EXPECT_FALSE(bench.kits[0].internalCap);
  EXPECT_EQ(bench.kits[1].config, 5);
  EXPECT_EQ(bench.kits[3].serial, "LAB-X");
  EXPECT_TRUE(bench.kits[3].internalCap);

  // Declared before choice, so that the clock is destroyed after the driver built with it.
  ManualClock clock;
  DriverChoice choice = MakeDriver(r.options, clock);
  ASSERT_NE(choice.driver, nullptr);
  EXPECT_EQ(choice.driver->ListKits().Serials(), "QSIM0001, QSIM0002, QSIM0003, LAB-X");
}

struct Refused {
  std::vector<std::string> args;
  std::string error;
};

TEST(CommandLine, RefusesABadKitChoiceSayingWhy) {
  // The texts are compared whole, so rewording a message means changing its row. In the second row
  // "-1" is taken as the value of '--index' and fails on its range, not as an unknown option.
  const Refused cases[] = {
      {{"--device", "A", "--index", "1"}, "give either '--device' or '--index', not both"},
      {{"--index", "-1"}, "option '--index' needs a number from 0 to 255"},
      {{"--device="}, "option '--device' needs a serial number"},
      {{"--sim-kits", "2"}, "options '--sim-kits' and '--sim-kit' apply to '--driver sim' only"},
      {{"--driver", "sim", "--sim-kits", "0"}, "option '--sim-kits' needs a number from 1 to 64"},
      {{"--driver", "sim", "--sim-kit", "A,trim=300"}, "option '--sim-kit': A: trim must be from -127 to 127, not '300'"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ParseResult r = ParseCommandLine(c.args);
    EXPECT_EQ(r.action, Action::Error);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(DriverChoice, BuildsTheNamedDriver) {
  ManualClock clock;
  Options options;
  options.driver = "d2xx";
  DriverChoice d2xx = MakeDriver(options, clock);
  ASSERT_NE(d2xx.driver, nullptr);
  EXPECT_EQ(d2xx.driver->Name(), "d2xx");

  options.driver = "sim";
  DriverChoice sim = MakeDriver(options, clock);
  ASSERT_NE(sim.driver, nullptr) << sim.error;
  EXPECT_EQ(sim.driver->Name(), "sim");
}

}  // namespace
}  // namespace quillon::app
