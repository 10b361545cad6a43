#include "cli/step_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "link/printable_text.h"

namespace quillon::cli {
namespace {

using Args = std::vector<std::string>;

std::string Steps(const Invocation& invocation) {
  std::string text;
  for (const Step& step : invocation.steps) text += (text.empty() ? "" : " | ") + RawText(DescribeStep(step));
  return text;
}

struct StepCase {
  Args args;
  std::string steps;  // the steps as parsed, " | " between them
};

const StepCase kStepCases[] = {
    {{"read"}, "read"},
    {{"read", "--save", "a.json"}, "read --save a.json"},
    {{"read", "--save=a.json"}, "read --save a.json"},
    {{"program", "--counter", "1k", "--mode", "Monostable"}, "program --counter 1K --mode monostable"},
    {{"program", "--power=low", "--trip", "LOW", "--counter", "100K"}, "program --counter 100K --power low --trip low"},
    {{"program", "--from", "s.json"}, "program --from s.json"},
    {{"program", "--config-only", "--from", "s.json"}, "program --from s.json --config-only"},
    {{"trim", "-127"}, "trim -127"},
    {{"trim", "+12"}, "trim 12"},
    {{"trim", "127"}, "trim 127"},
    {{"trim", "read"}, "trim read"},
    {{"power", "on", "read", "trim", "12", "trim", "read"}, "power on | read | trim 12 | trim read"},
    {{"reset", "lo", "reset", "hi", "trig", "pulse", "trig", "hi", "trig", "lo"},
     "reset lo | reset hi | trig pulse | trig hi | trig lo"},
    {{"power", "off", "power", "on", "read"}, "power off | power on | read"},
    {{"power", "off", "reset", "lo"}, "power off | reset lo"},
    {{"--json", "read", "--driver", "sim", "trim", "read"}, "read | trim read"},
    {{"verify", "--from", "b.json"}, "verify --from b.json"},
    {{"verify", "--trip=LOW", "--counter", "1k"}, "verify --counter 1K --trip low"},
    {{"program", "--counter", "1K", "run", "30s", "verify", "--counter", "1K"},
     "program --counter 1K | run 30s | verify --counter 1K"},
    {{"run"}, "run"},
    {{"power", "on", "run", "500ms", "run", "5m", "run", "2h", "run", "90"},
     "power on | run 500ms | run 5m | run 2h | run 90"},
    {{"power", "off", "run", "1s"}, "power off | run 1s"},
};

void PrintTo(const StepCase& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
}

class StepGrammar : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepGrammar, ParsesTheStepsInOrder) {
  const Invocation invocation = ParseInvocation(GetParam().args);
  ASSERT_EQ(invocation.action, Invocation::Action::Run) << invocation.error;
  EXPECT_EQ(Steps(invocation), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Cli, StepGrammar, ::testing::ValuesIn(kStepCases));

struct ErrorCase {
  Args args;
  std::string error;  // the whole message
};

const ErrorCase kErrorCases[] = {
    {{}, "no step given (see --help)"},
    {{"rd"}, "unknown step 'rd' (read, program, verify, trim, power, reset, trig, run, list or config)"},
    {{"trim"}, "step 'trim' needs a value"},
    {{"trim", "128"}, "step 'trim': 128 is outside -127..127"},
    {{"trim", "-128"}, "step 'trim': -128 is outside -127..127"},
    {{"trim", "12x"}, "step 'trim': '12x' is neither 'read' nor a whole number from -127 to 127"},
    {{"trim", "0x10"}, "step 'trim': '0x10' is neither 'read' nor a whole number from -127 to 127"},
    {{"trim", "0X10"}, "step 'trim': '0X10' is neither 'read' nor a whole number from -127 to 127"},
    {{"power", "of"}, "step 'power': 'of' is neither 'on' nor 'off'"},
    {{"reset", "pulse"}, "step 'reset': 'pulse' is not hi or lo"},
    {{"trig", "up"}, "step 'trig': 'up' is not hi, lo or pulse"},
    {{"program"}, "step 'program' needs --from FILE or at least one of --counter, --mode, --power, --trip"},
    {{"program", "--counter", "2K"}, "option '--counter': unknown value '2K' (1, 10, 100, 1K, 10K, 100K or 1M)"},
    {{"program", "--mode", "bistable"}, "option '--mode': unknown value 'bistable' (astable or monostable)"},
    {{"program", "--power", "high"}, "option '--power': unknown value 'high' (micro or low)"},
    {{"program", "--trip", "high"}, "option '--trip': unknown value 'high' (standard or low)"},
    {{"program", "--mode", "astable", "--mode", "monostable"}, "option '--mode' is given twice for one 'program'"},
    {{"program", "--from", "a.json", "--counter", "1"},
     "step 'program': '--from' takes every field from the file; give no --counter, --mode, --power or --trip with it"},
    {{"read", "--counter", "1"}, "option '--counter' belongs after the step 'program' or 'verify'"},
    {{"--save", "x.json", "read"}, "option '--save' belongs after the step 'read'"},
    {{"read", "--save", "a", "--save", "b"}, "option '--save' is given twice for one 'read'"},
    {{"read", "--bogus"}, "unknown option '--bogus'"},
    {{"read", "-x"}, "unknown option '-x'"},
    {{"read", "--json=yes"}, "option '--json' takes no value"},
    {{"read", "--driver", "usb"}, "unknown driver 'usb' (d2xx, libftdi or sim)"},
    {{"read", "--driver"}, "option '--driver' needs a value"},
    {{"read", "--json", "--quiet"}, "options '--json' and '--quiet' exclude each other"},
    // quillonctl's own simulated-kit options go with --driver sim only, as the shared ones do.
    {{"--sim-state", "s.json", "read"}, "option '--sim-state' applies to '--driver sim' only"},
    {{"read", "--sim-no-wait", "--sim-part", "ZT7410"}, "option '--sim-no-wait' applies to '--driver sim' only"},
    {{"--driver", "sim", "--sim-state=", "read"}, "option '--sim-state' needs a file name"},
    {{"--driver", "sim", "--sim-no-wait=1", "read"}, "option '--sim-no-wait' takes no value"},
    // A kit option's value is the next word, even a step's.
    {{"--index", "read"}, "option '--index': 'read' is not a whole number from 0 to 255"},
    {{"power", "off", "read"},
     "step 'read' needs the supply on, but an earlier 'power off' switched it off (add 'power on' before it)"},
    {{"power", "off", "trim", "3"},
     "step 'trim 3' needs the supply on, but an earlier 'power off' switched it off (add 'power on' before it)"},
    {{"--all", "--device", "A", "read"},
     "option '--all' takes every kit; give no '--device', '--index' or '--usb-path' with it"},
    {{"--all", "--usb-path", "1-2", "read"},
     "option '--all' takes every kit; give no '--device', '--index' or '--usb-path' with it"},
    {{"--report", "r.jsonl", "read"}, "options '--report' and '--report-format' belong to '--all'"},
    {{"--all", "--report-format", "csv", "read"}, "option '--report-format' needs '--report FILE'"},
    {{"--all", "--report", "r", "--report-format", "xml", "read"},
     "option '--report-format': 'xml' is neither 'jsonl' nor 'csv'"},
    {{"--all", "read", "--save", "a.json"}, "option '--save' writes one file; it does not go with '--all'"},
    {{"--driver", "sim", "--sim-kits", "2", "--sim-state", "s.json", "read"},
     "option '--sim-state' keeps one simulated kit; it does not go with '--all', '--sim-kits' or '--sim-kit'"},
    {{"list", "read"}, "'list' takes no steps"},
    {{"--index", "1", "list"}, "'list' shows every kit; give no '--all', '--device', '--index' or '--usb-path' with it"},
    {{"--quiet", "list"}, "'list' prints the kits; '--quiet' would leave nothing"},
    {{"verify"}, "step 'verify' needs --from FILE or at least one of --counter, --mode, --power, --trip"},
    {{"verify", "--from", "a.json", "--mode", "astable"},
     "step 'verify': '--from' compares every field of the file; give no --counter, --mode, --power or --trip with it"},
    {{"verify", "--counter", "1", "--counter", "10"}, "option '--counter' is given twice for one 'verify'"},
    {{"verify", "--from", "a", "--from", "b"}, "option '--from' is given twice for one 'verify'"},
    {{"program", "--counter", "1", "--config-only"},
     "step 'program': '--config-only' writes a settings file's configuration alone: give it with --from FILE"},
    {{"verify", "--from", "a", "--config-only"}, "option '--config-only' belongs after the step 'program'"},
    {{"--config-only", "program", "--from", "a"}, "option '--config-only' belongs after the step 'program'"},
    {{"program", "--from", "a", "--config-only", "--config-only"},
     "option '--config-only' is given twice for one 'program'"},
    {{"program", "--from", "a", "--config-only=yes"}, "option '--config-only' takes no value"},
    {{"run", "read"},
     "step 'run' without a time lasts until Ctrl+C, which ends the session, so 'read' would never run: give 'run' a "
     "time (run 30s) or put it last"},
    {{"run", "30x"}, "step 'run': '30x' is not a time from 1ms to 168h, such as 500ms, 30s, 5m or 2h (a number "
                     "alone is seconds)"},
    {{"run", "0s"}, "step 'run': '0s' is not a time from 1ms to 168h, such as 500ms, 30s, 5m or 2h (a number alone "
                    "is seconds)"},
    {{"run", "169h"}, "step 'run': '169h' is not a time from 1ms to 168h, such as 500ms, 30s, 5m or 2h (a number "
                      "alone is seconds)"},
    {{"--retry", "2", "read"}, "option '--retry' belongs to '--all': it runs a batch's unreached kits again"},
    {{"--watch", "read"},
     "option '--watch' belongs to '--all': it runs the steps on the kits there, then on each kit as it is plugged in"},
    {{"--all", "--watch", "--json", "read"},
     "options '--watch' and '--json' exclude each other: for records a program reads, give --report FILE (each is "
     "appended as its kit finishes)"},
    {{"--all", "--retry", "0", "read"}, "option '--retry': '0' is not a whole number from 1 to 10"},
    {{"--all", "--retry", "11", "read"}, "option '--retry': '11' is not a whole number from 1 to 10"},
    {{"--all", "--retry", "0x2", "read"}, "option '--retry': '0x2' is not a whole number from 1 to 10"},
    {{"--backup=", "read"}, "option '--backup' needs a folder"},
    {{"--log", "", "read"}, "option '--log' needs a file name"},
    {{"--dry-run=yes", "read"}, "option '--dry-run' takes no value"},
    {{"--verbose=2", "read"}, "option '--verbose' takes no value"},
    // A bad word late on the line stops the whole line.
    {{"read", "program", "--counter", "1K", "trim", "300"}, "step 'trim': 300 is outside -127..127"},
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << ' ';
}

class BadCommandLine : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BadCommandLine, NamesTheBadArgument) {
  const Invocation invocation = ParseInvocation(GetParam().args);
  EXPECT_EQ(invocation.action, Invocation::Action::Error);
  EXPECT_EQ(invocation.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Cli, BadCommandLine, ::testing::ValuesIn(kErrorCases));

TEST(CliOptions, ChoosesKitsAndBatches) {
  const Invocation list = ParseInvocation({"--driver", "sim", "--sim-kits", "3", "list", "--json"});
  ASSERT_EQ(list.action, Invocation::Action::List) << list.error;
  EXPECT_TRUE(list.options.json);
  EXPECT_EQ(list.options.sim.kits, 3);

  const Invocation bySerial = ParseInvocation({"--device", "FT3ABC12", "read"});
  ASSERT_EQ(bySerial.action, Invocation::Action::Run) << bySerial.error;
  EXPECT_EQ(bySerial.options.kit.serial, "FT3ABC12");
  const Invocation byIndex = ParseInvocation({"read", "--index=2"});
  EXPECT_EQ(byIndex.options.kit.index, 2);
  EXPECT_FALSE(byIndex.options.kit.BySerial());

  const Invocation all =
      ParseInvocation({"--driver", "sim", "--sim-kit", "A,part=ZT7410", "--sim-kit", "B", "--sim-latency-us", "1000",
                       "--all", "--report", "r.csv", "--report-format", "csv", "program", "--counter", "1K"});
  ASSERT_EQ(all.action, Invocation::Action::Run) << all.error;
  EXPECT_TRUE(all.options.all);
  EXPECT_EQ(all.options.reportPath, "r.csv");
  EXPECT_EQ(all.options.reportFormat, ReportFormat::Csv);
  ASSERT_EQ(all.options.sim.named.size(), 2u);
  EXPECT_EQ(all.options.sim.named[0].serial, "A");
  EXPECT_EQ(all.options.sim.named[0].changes.part, ChipPart::ZT7410);
  EXPECT_EQ(all.options.sim.named[1].serial, "B");
  EXPECT_EQ(all.options.sim.latencyMicros, 1000);
}

TEST(CliOptions, TakesEveryOptionAnywhereOnTheLine) {
  const Invocation i = ParseInvocation({"--driver", "sim", "read", "--sim-part", "zt7410", "--sim-config", "0x2D",
                                        "--sim-trim", "-5", "--sim-fail-write=7", "--sim-fail-pin-read", "3",
                                        "--sim-stuck", "0x08:0x0F", "--sim-flicker", "0x21", "--sim-state", "s.json",
                                        "--sim-no-wait", "--trace", "t.vcd", "--json"});
  ASSERT_EQ(i.action, Invocation::Action::Run) << i.error;
  EXPECT_EQ(i.options.driver, "sim");
  const SimKitChanges& base = i.options.sim.base;
  EXPECT_EQ(base.part, ChipPart::ZT7410);
  EXPECT_EQ(base.config, 0x2D);
  EXPECT_EQ(base.trim, -5);
  EXPECT_EQ(base.failWriteAt, 7);
  EXPECT_EQ(base.failPinReadAt, 3);
  ASSERT_TRUE(base.stuck);
  EXPECT_EQ(base.stuck->mask, 0x08);
  EXPECT_EQ(base.stuck->value, 0x08);  // only the bits of the mask
  EXPECT_EQ(base.flickerMask, 0x21);
  EXPECT_EQ(i.options.firstSimOption, "--sim-part");
  EXPECT_EQ(i.options.simStatePath, "s.json");
  EXPECT_TRUE(i.options.simNoWait);
  EXPECT_EQ(i.options.tracePath, "t.vcd");
  EXPECT_TRUE(i.options.json);
  EXPECT_FALSE(i.options.quiet);
}

TEST(CliOptions, TakesTheBenchOptions) {
  const Invocation i = ParseInvocation({"-v", "--dry-run", "--backup", "backups", "--log=q.log", "--all", "--retry",
                                        "3", "program", "--counter", "1K"});
  ASSERT_EQ(i.action, Invocation::Action::Run) << i.error;
  EXPECT_TRUE(i.options.verbose);
  EXPECT_TRUE(i.options.dryRun);
  EXPECT_EQ(i.options.backupDir, "backups");
  EXPECT_EQ(i.options.logPath, "q.log");
  EXPECT_EQ(i.options.retry, 3);
  EXPECT_TRUE(ParseInvocation({"read", "--verbose"}).options.verbose);
  const Invocation run = ParseInvocation({"run", "2m"});
  ASSERT_EQ(run.action, Invocation::Action::Run) << run.error;
  EXPECT_EQ(std::get<RunStep>(run.steps.at(0)).duration, std::chrono::minutes(2));
}

TEST(CliOptions, HelpAndVersionWinOverEverythingElse) {
  EXPECT_EQ(ParseInvocation({"trim", "999", "--help"}).action, Invocation::Action::Help);
  EXPECT_EQ(ParseInvocation({"-h"}).action, Invocation::Action::Help);
  EXPECT_EQ(ParseInvocation({"bogus", "--version"}).action, Invocation::Action::Version);
  EXPECT_EQ(ParseInvocation({"--version", "--help"}).action, Invocation::Action::Help);
}

}  // namespace
}  // namespace quillon::cli
