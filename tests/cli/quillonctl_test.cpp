// quillonctl as a user runs it: the built executable on the simulated kit,
// its output, its files and its exit code.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/support/file_text.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Json = nlohmann::json;

class Quillonctl : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) c = (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
    dir_ = fs::temp_directory_path() / ("quillonctl-test-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  // {dir} in an argument stands for the test's folder.
  ProgramRun Run(Args args, const std::vector<std::string>& env = {}) const {
    for (std::string& arg : args) {
      for (std::size_t at; (at = arg.find("{dir}")) != std::string::npos;) arg.replace(at, 5, dir_.string());
    }
    return RunProgram(QUILLONCTL, args, env);
  }

  // On the simulated kit, without real waits.
  ProgramRun Sim(Args args) const {
    args.insert(args.begin(), {"--driver", "sim", "--sim-no-wait"});
    return Run(std::move(args));
  }


  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
  }

  Json State(const std::string& name = "chip.json") const { return Json::parse(quillon::test::FileText(File(name))); }

  fs::path dir_;
};

// Every step on a fresh simulated ZT7410C, and what it prints.
struct StepCase {
  const char* name;
  Args args;
  std::string out;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

const StepCase kStepCases[] = {
    {"ReadSwitchesTheSupplyOnByItself", {"--sim-config", "0x2D", "read"},
     "read: part=ZT7410C counter=100K mode=monostable power=micro trip=low config=0x2D\n"},
    // The ZT7410C reads 0xFF: config is bits 0 to 6, the part named beside it.
    {"ReadGivesTheSevenBitsAndThePart", {"--sim-config", "0x7F", "read"},
     "read: part=ZT7410C counter=none mode=monostable power=low trip=low config=0x7F\n"},
    {"ReadAPartWithoutTheCapacitor", {"--sim-part", "ZT7410", "--sim-config", "0x13", "read"},
     "read: part=ZT7410 counter=1K mode=astable power=low trip=standard config=0x13\n"},
    {"ProgramEveryField", {"program", "--counter", "1K", "--mode", "monostable", "--power", "low", "--trip", "low"},
     "program: part=ZT7410C counter=1K mode=monostable power=low trip=low config=0x3B verified=yes\n"},
    {"ProgramKeepsTheFieldsNotNamed", {"--sim-config", "0x2D", "program", "--counter", "1"},
     "program: part=ZT7410C counter=1 mode=monostable power=micro trip=low config=0x28 verified=yes\n"},
    {"TrimProgramsAndReadsBack", {"trim", "-12"}, "trim: trim=-12 verified=yes\n"},
    {"TrimRead", {"--sim-trim", "-40", "trim", "read"}, "trim read: trim=-40\n"},
    {"Power", {"power", "on", "power", "off"}, "power: on\npower: off\n"},
    {"Reset", {"reset", "lo", "reset", "hi"}, "reset: lo\nreset: hi\n"},
    {"Trig", {"trig", "lo", "trig", "hi", "trig", "pulse"}, "trig: lo\ntrig: hi\ntrig: pulse\n"},
    {"SeveralStepsInOneSession", {"power", "on", "read", "trim", "12", "trim", "read"},
     "power: on\n"
     "read: part=ZT7410C counter=1 mode=astable power=micro trip=standard config=0x00\n"
     "trim: trim=12 verified=yes\n"
     "trim read: trim=12\n"},
    {"QuietPrintsNothing", {"--quiet", "read", "trim", "5"}, ""},
};

class QuillonctlStep : public Quillonctl, public ::testing::WithParamInterface<StepCase> {};

TEST_P(QuillonctlStep, PrintsWhatItDid) {
  const ProgramRun run = Sim(GetParam().args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cli, QuillonctlStep, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The steps change the chip: what the registers hold afterwards.
TEST_F(Quillonctl, StepsLeaveTheirValuesInTheChip) {
  ASSERT_EQ(Sim({"--sim-state", "{dir}/chip.json", "program", "--counter", "10K", "--trip", "low", "trim", "-3"})
                .exitCode,
            0);
  EXPECT_EQ(State()["config"], 0x80 | 0x24);
  EXPECT_EQ(State()["trim_code"], 124);
  // The next call finds the same chip.
  EXPECT_EQ(Sim({"--sim-state", "{dir}/chip.json", "read", "trim", "read"}).out,
            "read: part=ZT7410C counter=10K mode=astable power=micro trip=low config=0x24\n"
            "trim read: trim=-3\n");
}

struct ExitCase {
  const char* name;
  Args args;
  int exitCode;
  std::string err;  // a part of standard error
  std::vector<std::string> env = {};
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

const Args kSim = {"--driver", "sim", "--sim-no-wait"};

Args With(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const ExitCase kExitCases[] = {
    {"Done", With(kSim, {"read"}), 0, ""},
    {"NoLibrary", {"--driver", "d2xx", "read"}, 1, "quillonctl: open: the d2xx driver could not be loaded\n",
     {"LD_LIBRARY_PATH=/nonexistent"}},
    {"WriteFailsAtOpen", With(kSim, {"--sim-fail-write", "1", "read"}), 1,
     "quillonctl: open: Error writing data to target. (sim: FT_Write failed (injected, call 1), error 4)\n"},
    {"WriteFailsInAStep", With(kSim, {"--sim-fail-write", "20", "power", "on", "read"}), 1,
     "quillonctl: read: Error writing data to target. (sim: FT_Write failed (injected, call 20), error 4)\n"},
    {"PinReadFails", With(kSim, {"--sim-fail-pin-read", "1", "read"}), 1,
     "quillonctl: read: the kit refused a bus call (Error reading data bus in Bit-Bang mode.); "
     "the chip could not be reached\n"},
    {"ReadsNeverAgree", With(kSim, {"--sim-flicker", "0x01", "read"}), 1,
     "quillonctl: read: the chip's answer did not settle (10 reads, no two in a row alike); "
     "the chip could not be reached\n"},
    {"Usage", With(kSim, {"trim", "200"}), 2, "quillonctl: step 'trim': 200 is outside -127..127\n"},
    {"TraceCannotBeWritten", With(kSim, {"--trace", "/nonexistent-folder/bus.vcd", "read"}), 2,
     "quillonctl: Cannot write the trace file \"/nonexistent-folder/bus.vcd\": No such file or directory\n"},
    {"ReadBackDiffers", With(kSim, {"--sim-stuck", "0x08:0", "program", "--mode", "monostable"}), 3,
     "quillonctl: program: Read data not equal Program data! The chip differs in mode (the chip holds astable, not "
     "monostable)\n"},
    {"ReadBackDiffersInTwoFields",
     With(kSim, {"--sim-stuck", "0x18:0", "program", "--mode", "monostable", "--power", "low"}), 3,
     "quillonctl: program: Read data not equal Program data! The chip differs in mode (the chip holds astable, not "
     "monostable) and power (the chip holds micro, not low)\n"},
    {"TrimWithoutCapacitor", With(kSim, {"--sim-part", "ZT7410", "trim", "12"}), 4,
     "quillonctl: trim: Device has no 'C' suffix for internal CAP.\n"},
    {"TrimReadWithoutCapacitor", With(kSim, {"--sim-part", "ZT7410", "trim", "read"}), 4,
     "quillonctl: trim read: Device has no 'C' suffix for internal CAP.\n"},
};

class QuillonctlExit : public Quillonctl, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(QuillonctlExit, EndsWithItsCode) {
  const ExitCase& c = GetParam();
  const ProgramRun run = Run(c.args, c.env);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  if (c.exitCode == 0) {
    EXPECT_EQ(run.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, QuillonctlExit, ::testing::ValuesIn(kExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Quillonctl, StopsAtTheFirstStepThatFails) {
  const ProgramRun run = Sim({"--sim-part", "ZT7410", "power", "on", "trim", "1", "read"});
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(run.out, "power: on\n");
}

TEST_F(Quillonctl, JsonGivesOneObjectPerStepWithNamesAndNumbers) {
  const ProgramRun run = Sim({"--sim-config", "0x03", "--json", "power", "on", "read", "trim", "12", "trim", "read",
                              "program", "--mode", "monostable", "trig", "pulse"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<Json> steps;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) steps.push_back(Json::parse(line));
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0], Json::parse(R"({"step":"power","level":"on","level_code":1})"));
  // The configuration is its 7-bit value, as programmed; the part is a field of its own.
  EXPECT_EQ(steps[1], Json::parse(R"({"step":"read","part":"ZT7410C","part_code":1,"counter":"1K","counter_code":3,
      "mode":"astable","mode_code":0,"power":"micro","power_code":0,"trip":"standard","trip_code":0,"config":3})"));
  // A step that writes says what the chip held before it.
  EXPECT_EQ(steps[2], Json::parse(R"({"step":"trim","trim":12,"trim_code":139,"verified":true,
      "before":{"part":"ZT7410C","config":3,"counter":"1K","mode":"astable","power":"micro","trip":"standard",
      "trim":0}})"));
  EXPECT_EQ(steps[3], Json::parse(R"({"step":"trim read","trim":12,"trim_code":139})"));
  EXPECT_EQ(steps[4], Json::parse(R"({"step":"program","part":"ZT7410C","part_code":1,"counter":"1K",
      "counter_code":3,"mode":"monostable","mode_code":1,"power":"micro","power_code":0,"trip":"standard",
      "trip_code":0,"config":11,"programmed":11,"verified":true,
      "before":{"part":"ZT7410C","config":3,"counter":"1K","mode":"astable","power":"micro","trip":"standard",
      "trim":12}})"));
  EXPECT_EQ(steps[5], Json::parse(R"({"step":"trig","level":"pulse","level_code":1})"));
}

TEST_F(Quillonctl, JsonReportsAFailedStepWithItsExitCode) {
  const ProgramRun run = Sim({"--json", "--sim-part", "ZT7410", "trim", "5"});
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(Json::parse(run.out), Json::parse(R"({"step":"trim","error":"Device has no 'C' suffix for internal CAP.",
      "exit_code":4,"before":{"part":"ZT7410","config":0,"counter":"1","mode":"astable","power":"micro",
      "trip":"standard","trim":null}})"));
}

TEST_F(Quillonctl, SettingsTravelFromOneChipToAnother) {
  ASSERT_EQ(Sim({"--sim-state", "{dir}/a.json", "--sim-config", "0x1D", "--sim-trim", "-12", "read", "--save",
                 "{dir}/settings.json"})
                .exitCode,
            0);
  EXPECT_EQ(quillon::test::FileText(File("settings.json")),
            "{\n"
            "  \"format\": \"quillon-settings\",\n"
            "  \"version\": 1,\n"
            "  \"part\": \"ZT7410C\",\n"
            "  \"counter\": \"100K\",\n"
            "  \"mode\": \"monostable\",\n"
            "  \"power\": \"low\",\n"
            "  \"trip\": \"standard\",\n"
            "  \"trim\": -12\n"
            "}\n");

  const ProgramRun program = Sim({"--sim-state", "{dir}/b.json", "program", "--from", "{dir}/settings.json"});
  EXPECT_EQ(program.exitCode, 0) << program.err;
  EXPECT_EQ(program.out,
            "program: part=ZT7410C counter=100K mode=monostable power=low trip=standard config=0x1D trim=-12 "
            "verified=yes\n");
  const Args readBoth = {"--json", "read", "trim", "read"};
  EXPECT_EQ(Sim(With({"--sim-state", "{dir}/b.json"}, readBoth)).out,
            Sim(With({"--sim-state", "{dir}/a.json"}, readBoth)).out);
}

TEST_F(Quillonctl, SettingsWithATrimProgramAPartWithoutTheCapacitorAndSkipTheTrim) {
  Write("settings.json",
        R"({"format": "quillon-settings", "version": 1, "counter": "10", "mode": "astable", "power": "low",
            "trip": "low", "trim": 40})");
  const ProgramRun run =
      Sim({"--sim-part", "ZT7410", "--sim-state", "{dir}/chip.json", "program", "--from", "{dir}/settings.json"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "program: part=ZT7410 counter=10 mode=astable power=low trip=low config=0x31 trim=skipped verified=yes\n");
  EXPECT_EQ(State()["trim_code"], 127);
}

// Bad input of every kind stops the call before the kit is opened: the
// trace file is never created and the chip is untouched.
struct BadInputCase {
  const char* name;
  Args args;
  std::string err;          // the whole of standard error
  std::string settings = {};  // written to {dir}/settings.json first
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

const char* const kSeeHelp = "\n(quillonctl --help lists the steps and options)\n";

const BadInputCase kBadInputCases[] = {
    {"UnknownStep", {"read", "erase"}, std::string("quillonctl: unknown step 'erase' (read, program, verify, trim, "
                                                   "power, reset, trig, run, list or config)") + kSeeHelp},
    {"UnknownValue", {"read", "program", "--counter", "2K"},
     std::string("quillonctl: option '--counter': unknown value '2K' (1, 10, 100, 1K, 10K, 100K or 1M)") + kSeeHelp},
    {"TrimOutOfRange", {"power", "on", "trim", "-128"},
     std::string("quillonctl: step 'trim': -128 is outside -127..127") + kSeeHelp},
    {"MissingValue", {"read", "reset"}, std::string("quillonctl: step 'reset' needs a value") + kSeeHelp},
    {"SettingsFileMissing", {"read", "program", "--from", "{dir}/none.json"},
     "quillonctl: program --from: cannot read \"{dir}/none.json\": No such file or directory\n"},
    {"SettingsFileNotJson", {"program", "--from", "{dir}/settings.json"},
     "quillonctl: program --from: {dir}/settings.json: not a settings file: parse error at line 2, column 3: "
     "syntax error while parsing object key - invalid literal; last read: '{<U+000A>  v'; expected string literal\n",
     "{\n  version: 1\n}\n"},
    {"SettingsFileWrongVersion", {"program", "--from", "{dir}/settings.json"},
     "quillonctl: program --from: {dir}/settings.json: line 3: field \"version\": version 2 is not supported "
     "(this program reads version 1)\n",
     "{\n  \"format\": \"quillon-settings\",\n  \"version\": 2,\n  \"counter\": \"1\"\n}\n"},
    {"SettingsFileBadField", {"program", "--from", "{dir}/settings.json"},
     "quillonctl: program --from: {dir}/settings.json: line 4: field \"counter\": unknown value \"2K\" "
     "(1, 10, 100, 1K, 10K, 100K, 1M, none)\n",
     "{\n  \"format\": \"quillon-settings\",\n  \"version\": 1,\n  \"counter\": \"2K\",\n  \"mode\": \"astable\",\n"
     "  \"power\": \"low\",\n  \"trip\": \"low\"\n}\n"},
    {"SaveIntoAMissingFolder", {"read", "--save", "{dir}/no/such/folder/s.json"},
     "quillonctl: read --save: cannot write \"{dir}/no/such/folder/s.json\": the folder \"{dir}/no/such/folder\" "
     "does not exist\n"},
};

class QuillonctlBadInput : public Quillonctl, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(QuillonctlBadInput, MakesNoBusCallAtAll) {
  const BadInputCase& c = GetParam();
  if (!c.settings.empty()) Write("settings.json", c.settings);
  const std::string kept = R"({"part": "ZT7410C", "config": 3, "trim_code": 100})";
  Write("chip.json", kept);

  const ProgramRun run =
      Sim(With({"--trace", "{dir}/bus.vcd", "--sim-state", "{dir}/chip.json", "--sim-fail-write", "1"}, c.args));
  EXPECT_EQ(run.exitCode, 2);
  std::string err = c.err;
  for (std::size_t at; (at = err.find("{dir}")) != std::string::npos;) err.replace(at, 5, dir_.string());
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(File("bus.vcd")));
  EXPECT_EQ(quillon::test::FileText(File("chip.json")), kept);
}

INSTANTIATE_TEST_SUITE_P(Cli, QuillonctlBadInput, ::testing::ValuesIn(kBadInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A write that fails anywhere in a program leaves the register with what
// it held or with what was programmed, never anything else.
TEST_F(Quillonctl, AWriteFailingDuringProgramLeavesTheOldOrTheNewValue) {
  const Args program = {"--sim-state", "{dir}/chip.json", "--sim-config", "0x05", "program",
                        "--counter", "1M", "--mode", "monostable", "--power", "low", "--trip", "low"};
  ASSERT_EQ(Sim(program).exitCode, 0);
  const int oldValue = 0x85;
  const int newValue = State()["config"];
  const int writes = State()["bus_writes"];
  ASSERT_NE(newValue, oldValue);

  std::set<int> seen;
  for (int n = 1; n <= writes; n += 7) {
    const ProgramRun run = Sim(With({"--sim-fail-write", std::to_string(n)}, program));
    EXPECT_EQ(run.exitCode, 1) << "write " << n;
    EXPECT_NE(run.err.find("Error writing data to target."), std::string::npos) << run.err;
    const int value = State()["config"];
    EXPECT_TRUE(value == oldValue || value == newValue) << "write " << n << " left " << value;
    seen.insert(value);
  }
  // The failures fell both before and after the register took the value.
  EXPECT_EQ(seen, (std::set<int>{oldValue, newValue}));
}

TEST_F(Quillonctl, TraceHoldsTheSessionFromStartToShutdown) {
  ASSERT_EQ(Sim({"--trace", "{dir}/bus.vcd", "read"}).exitCode, 0);
  const std::string trace = quillon::test::FileText(File("bus.vcd"));
  EXPECT_NE(trace.find("$enddefinitions"), std::string::npos);
  EXPECT_NE(trace.find("supply"), std::string::npos);
}

TEST_F(Quillonctl, HelpListsEveryStepOptionAndExitCode) {
  const ProgramRun run = Run({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* part : {"read [--save FILE]", "program --from FILE", "--counter 1|10|100|1K|10K|100K|1M",
                           "trim N", "trim read", "power on|off", "reset hi|lo", "trig hi|lo|pulse", "--driver NAME",
                           "sim       a simulated kit, no board needed", "--trace FILE", "--json", "--quiet",
                           "--version", "Simulated kit (with --driver sim only):", "--sim-part PART",
                           "--sim-config BYTE", "--sim-trim N", "--sim-state FILE", "--sim-fail-write N",
                           "--sim-fail-pin-read N", "--sim-stuck MASK:VALUE", "--sim-flicker MASK", "--sim-no-wait",
                           "quillonctl power on read trim 12 trim read", "  0  done\n", "  2  usage",
                           "  3  what was read back differs", "  4  trim on a part without",
                           "  5  standard output could not be written", "  130, 143, 129, 141\n"}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(Run({"--version"}).out, "quillonctl (Quillon) 1.0.0\n");
}

}  // namespace
}  // namespace quillon::test
