// The panel's own part of its command line. The kit options it shares with
// quillonctl are tested through both programs in tests/options.

#include "panel/command_line.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using Action = ParseResult::Action;

// The expected driver depends on the platform the test is built for, so each build checks only its
// own default.
TEST(CommandLine, NoArgumentsRunTheDefaultDriverOnTheFirstKit) {
  const ParseResult r = ParseCommandLine({});
  EXPECT_EQ(r.action, Action::Run);
#if defined(_WIN32)
  EXPECT_EQ(r.options.driver, "d2xx");
#else
  EXPECT_EQ(r.options.driver, "libftdi");
#endif
  EXPECT_EQ(r.options.kit.index, 0);
  EXPECT_FALSE(r.options.kit.BySerial());
  // Equal to a default-constructed SimOptions, so a new simulator default needs no change here.
  EXPECT_TRUE(r.options.sim == SimOptions{});
  EXPECT_EQ(r.options.tracePath, "");
}

// Precedence does not follow position: help beats version even when it comes second, and both beat
// an unknown option or a stray argument.
TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
  EXPECT_EQ(ParseCommandLine({"--driver", "sim", "--help"}).action, Action::Help);
  EXPECT_EQ(ParseCommandLine({"--bogus", "-h"}).action, Action::Help);
  // --trace expects a file name, yet the --help after it still counts as a request for help and is
  // not taken as that name.
  EXPECT_EQ(ParseCommandLine({"--trace", "--help"}).action, Action::Help);
  EXPECT_EQ(ParseCommandLine({"stray", "--version"}).action, Action::Version);
  EXPECT_EQ(ParseCommandLine({"--version", "--help"}).action, Action::Help);
  const std::string usage = UsageText("quillon");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check.
  EXPECT_EQ(usage.rfind("Usage: quillon [--driver d2xx|libftdi|sim] [OPTION...]\n", 0), 0u) << usage;
  for (const char* part : {"--driver NAME", "      d2xx      ", "--trace FILE", "--help", "--version",
                           "Simulated kit (with --driver sim only):", "--sim-fail-pin-read N", "--sim-latency-us N",
                           "--sim-kit TEXT"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  EXPECT_NE(VersionText().find("15.0729"), std::string::npos);
}

TEST(CommandLine, BenchTakesThePanelsOptionsAndItsReport) {
  // Values come in both spellings here: --sim-kits 8 as two arguments, --report=bench.csv as one.
  const ParseResult r =
      ParseCommandLine({"--bench", "--driver", "sim", "--sim-kits", "8", "--report=bench.csv", "--sim-no-wait"});
  ASSERT_EQ(r.action, Action::Run) << r.error;
  EXPECT_TRUE(r.bench);
  EXPECT_TRUE(r.simNoWait);
  EXPECT_EQ(r.reportPath, "bench.csv");
  EXPECT_EQ(r.options.sim.kits, 8);
  EXPECT_FALSE(ParseCommandLine({"--driver", "sim"}).bench);
}

TEST(CommandLine, RefusesWhatItDoesNotKnow) {
  struct Refused {
    std::vector<std::string> args;
    std::string error;
  };
  // Messages are compared in full, so rewording one means changing its row. An unknown option is
  // quoted with its value, as in '--frobnicate=1', while a known one is named alone, as for
  // --bench=1. A missing value and an empty one after --report= get different messages.
  const Refused cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--json"}, "unknown option '--json'"},  // quillonctl's, not the panel's
      {{"--sim-state", "s.json"}, "unknown option '--sim-state'"},
      {{"--frobnicate=1"}, "unknown option '--frobnicate=1'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"read"}, "unexpected argument 'read'"},
      {{"--driver", "sim", "-5"}, "unknown option '-5'"},
      {{"--report", "r.jsonl"}, "'--report' is for the bench window: add --bench, or leave --report out"},
      {{"--bench", "--report"}, "option '--report' needs a value"},
      {{"--bench", "--report="}, "option '--report' needs a file name"},
      {{"--bench=1"}, "option '--bench' takes no value"},
      {{"--driver", "sim", "--sim-no-wait"},
       "'--sim-no-wait' is for the bench window: add --bench, or leave --sim-no-wait out"},
      {{"--bench", "--driver", "d2xx", "--sim-no-wait"},
       "'--sim-no-wait' needs the simulated kits: add --driver sim, or leave --sim-no-wait out"},
  };
  for (const Refused& c : cases) {
    // Each row needs at least one argument, since front() on an empty vector is undefined.
    SCOPED_TRACE(c.args.front());
    const ParseResult r = ParseCommandLine(c.args);
    EXPECT_EQ(r.action, Action::Error);
    EXPECT_EQ(r.error, c.error);
  }
  EXPECT_EQ(kUsageExitCode, 2);
}

}  // namespace
}  // namespace quillon
