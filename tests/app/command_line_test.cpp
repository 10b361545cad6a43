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
