// A person's session at the bench, through the built quillonctl on a
// simulated kit kept between calls (--sim-state): program with --backup,
// keep the kit running, verify against the backup (3 after a change, 0 once
// it is restored), and a dry run that changes nothing (the bus trace holds
// read frames only). A run without a time ends by Ctrl+C as its normal end.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/trace/trace_steps.h"
#include "tests/trace/vcd_reader.h"
#include "tests/support/file_text.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Json = nlohmann::json;

constexpr int kGuardSeconds = 30;

class BenchSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("quillonctl-bench-" + std::string(info->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "backups");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  // The kit of chip.json, without real waits; {dir} stands for the test's folder.
  Args Kit(Args args) const {
    args.insert(args.begin(), {"--driver", "sim", "--sim-no-wait", "--sim-state", File("chip.json")});
    for (std::string& arg : args) {
      for (std::size_t at; (at = arg.find("{dir}")) != std::string::npos;) arg.replace(at, 5, dir_.string());
    }
    return args;
  }
  ProgramRun Run(const Args& args) const { return RunProgram(QUILLONCTL, Kit(args)); }

  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
  }
  std::vector<std::string> Backups() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "backups")) names.push_back(entry.path().string());
    return names;
  }

  fs::path dir_;
};

// The frames a trace holds, by their opcode: while enable is low the chip
// takes a bit from Reset-B at each rising edge of Trig-B, the opcode's four
// first (bit 0 first): 1 reads a register, 2 writes one.
std::vector<int> FrameOpcodes(const VcdFile& trace) {
  std::vector<int> opcodes;
  std::string enable = "1", trig = "1";
  std::vector<int> bits;
  for (const TraceStep& step : StepsOf(trace)) {
    if (step.enable == "0" && enable != "0") bits.clear();  // an access opens
    if (step.enable == "0" && trig == "0" && step.trig_b == "1") {
      bits.push_back(step.reset_b == "1" ? 1 : 0);
      if (bits.size() == 4) opcodes.push_back(bits[0] | bits[1] << 1 | bits[2] << 2 | bits[3] << 3);
    }
    enable = step.enable;
    trig = step.trig_b;
  }
  return opcodes;
}

TEST_F(BenchSession, BackupRunVerifyRestoreAndADryRunThatChangesNothing) {
  Write("chip.json", R"({"part": "ZT7410C", "config": 133, "trim_code": 120})");  // 100K, astable, micro power; trim -7

  // Program with a backup, and keep the kit running for 5 s.
  const ProgramRun program =
      Run({"--backup", "{dir}/backups", "program", "--counter", "1K", "--mode", "monostable", "trim", "12", "run", "5s"});
  ASSERT_EQ(program.exitCode, 0) << program.err;
  const std::vector<std::string> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  const std::string backup = backups[0];
  EXPECT_TRUE(std::regex_match(fs::path(backup).filename().string(), std::regex(R"(QSIM0001-\d{8}-\d{6}\.json)")))
      << backup;
  EXPECT_EQ(program.out,
            "backup: part=ZT7410C counter=100K mode=astable power=micro trip=standard config=0x05 trim=-7 saved=" +
                backup +
                "\n"
                "program: part=ZT7410C counter=1K mode=monostable power=micro trip=standard config=0x0B verified=yes\n"
                "trim: trim=12 verified=yes\n"
                "run: the kit runs for 5s (Ctrl+C ends it early): supply on, Reset-B high, Trig-B high\n"
                "run: ended after 5.0 s (supply on, Reset-B high, Trig-B high)\n");
  const Json saved = Json::parse(quillon::test::FileText(backup));
  EXPECT_EQ(saved["counter"], "100K");
  EXPECT_EQ(saved["trim"], -7);

  // The chip differs from its backup now: exit 3, naming the fields.
  const ProgramRun differs = Run({"verify", "--from", backup});
  EXPECT_EQ(differs.exitCode, 3);
  EXPECT_EQ(differs.out,
            "verify: part=ZT7410C counter=1K mode=monostable power=micro trip=standard config=0x0B trim=12 verified=no "
            "differs=counter,mode,trim\n");
  EXPECT_EQ(differs.err, "quillonctl: verify: the chip differs from \"" + backup +
                             "\" in counter (the chip holds 1K, not 100K), mode (the chip holds monostable, not "
                             "astable) and trim (the chip holds 12, not -7); 'program --from " +
                             backup + "' writes what the file holds\n");
  EXPECT_EQ(Json::parse(quillon::test::FileText(File("chip.json")))["config"], 0x8B) << "verify writes nothing";

  // Restored from the backup, the chip verifies.
  ASSERT_EQ(Run({"program", "--from", backup}).exitCode, 0);
  const ProgramRun verified = Run({"verify", "--from", backup});
  EXPECT_EQ(verified.exitCode, 0) << verified.err;
  EXPECT_EQ(verified.out,
            "verify: part=ZT7410C counter=100K mode=astable power=micro trip=standard config=0x05 trim=-7 "
            "verified=yes\n");
  EXPECT_EQ(Backups().size(), 1u) << "program --from without --backup makes none";

  // A dry run reads and says what it would write; the chip keeps what it
  // holds, and the bus carried read frames only.
  const std::string before = quillon::test::FileText(File("chip.json"));
  const ProgramRun dry = Run({"--dry-run", "--backup", "{dir}/backups", "--trace", "{dir}/dry.vcd", "program",
                              "--counter", "1M", "trim", "40", "trig", "pulse"});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "program: would write counter 100K -> 1M, mode astable (unchanged), power micro (unchanged), trip standard "
            "(unchanged) (--dry-run: nothing written)\n"
            "trim: would write trim -7 -> 40 (--dry-run: nothing written)\n"
            "trig: would give Trig-B one low pulse (--dry-run)\n");
  EXPECT_EQ(Json::parse(quillon::test::FileText(File("chip.json")))["config"], Json::parse(before)["config"]);
  EXPECT_EQ(Json::parse(quillon::test::FileText(File("chip.json")))["trim_code"], Json::parse(before)["trim_code"]);
  EXPECT_EQ(Backups().size(), 1u) << "a dry run writes nothing, so it needs no backup";
  const VcdFile dryTrace = ParseVcd(ReadWholeFile(File("dry.vcd")));
  ASSERT_EQ(dryTrace.error, "");
  const std::vector<int> dryFrames = FrameOpcodes(dryTrace);
  EXPECT_FALSE(dryFrames.empty());
  EXPECT_EQ(std::count(dryFrames.begin(), dryFrames.end(), 1), static_cast<long>(dryFrames.size()))
      << "only read frames";

  // The same steps for real: the trace shows their write frames.
  ASSERT_EQ(Run({"--trace", "{dir}/real.vcd", "program", "--counter", "1M", "trim", "40"}).exitCode, 0);
  const std::vector<int> realFrames = FrameOpcodes(ParseVcd(ReadWholeFile(File("real.vcd"))));
  EXPECT_EQ(std::count(realFrames.begin(), realFrames.end(), 2), 2) << "one write frame each";
}

// A settings file of the other part: programming cannot change the part,
// so a restore from it is refused before anything is written (exit 3,
// naming both parts; the trace holds read frames only), also in a dry run
// and in both directions. --config-only writes the file's configuration
// alone, whatever the part. {file} is the settings file's path.
struct PartCase {
  const char* name;
  const char* chip;  // the simulated chip's state file
  const char* file;  // the settings file
  Args steps;
  int exitCode;
  std::string out;
  std::string err;
  int configAfter;    // what the chip holds afterwards (bit 7: the part)
  int trimCodeAfter;
};

void PrintTo(const PartCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kZt7410Chip = R"({"part": "ZT7410", "config": 5, "trim_code": 127})";     // 100K, astable
constexpr const char* kZt7410cChip = R"({"part": "ZT7410C", "config": 133, "trim_code": 120})";  // 100K; trim -7
constexpr const char* kZt7410cFile =
    R"({"format": "quillon-settings", "version": 1, "part": "ZT7410C", "counter": "1K", "mode": "monostable",
        "power": "micro", "trip": "standard", "trim": -12})";
constexpr const char* kZt7410File =  // what the ZT7410C chip holds, but for the other part
    R"({"format": "quillon-settings", "version": 1, "part": "ZT7410", "counter": "100K", "mode": "astable",
        "power": "micro", "trip": "standard"})";

const PartCase kPartCases[] = {
    {"AZt7410cFileOnAZt7410",
     kZt7410Chip,
     kZt7410cFile,
     {"program", "--from", "{file}"},
     3,
     "program: part=ZT7410 counter=100K mode=astable power=micro trip=standard config=0x05 differs=part,counter,mode\n",
     "quillonctl: program: the settings file \"{file}\" is for a ZT7410C and the chip is a ZT7410: programming cannot "
     "change the part, so nothing was written; 'program --from {file} --config-only' writes the file's configuration "
     "alone, without its trim\n",
     0x05,
     127},
    {"AZt7410FileOnAZt7410cThatHoldsItsConfiguration",
     kZt7410cChip,
     kZt7410File,
     {"program", "--from", "{file}"},
     3,
     "program: part=ZT7410C counter=100K mode=astable power=micro trip=standard config=0x05 differs=part\n",
     "quillonctl: program: the settings file \"{file}\" is for a ZT7410 and the chip is a ZT7410C: programming cannot "
     "change the part, so nothing was written; the chip holds the file's configuration already\n",
     0x85,
     120},
    {"ADryRunIsRefusedAlike",
     kZt7410Chip,
     kZt7410cFile,
     {"--dry-run", "program", "--from", "{file}"},
     3,
     "program: part=ZT7410 counter=100K mode=astable power=micro trip=standard config=0x05 differs=part,counter,mode\n",
     "quillonctl: program: the settings file \"{file}\" is for a ZT7410C and the chip is a ZT7410: programming cannot "
     "change the part, so nothing was written; 'program --from {file} --config-only' writes the file's configuration "
     "alone, without its trim\n",
     0x05,
     127},
    {"ConfigOnlyWritesTheConfigurationOnAZt7410",
     kZt7410Chip,
     kZt7410cFile,
     {"program", "--from", "{file}", "--config-only"},
     0,
     "program: part=ZT7410 counter=1K mode=monostable power=micro trip=standard config=0x0B verified=yes\n",
     "",
     0x0B,
     127},
    {"ConfigOnlyLeavesTheTrimOfAZt7410c",
     kZt7410cChip,
     kZt7410cFile,
     {"program", "--from", "{file}", "--config-only"},
     0,
     "program: part=ZT7410C counter=1K mode=monostable power=micro trip=standard config=0x0B verified=yes\n",
     "",
     0x8B,
     120},
    {"ConfigOnlyInADryRun",
     kZt7410Chip,
     kZt7410cFile,
     {"--dry-run", "program", "--from", "{file}", "--config-only"},
     0,
     "program: would write counter 100K -> 1K, mode astable -> monostable, power micro (unchanged), trip standard "
     "(unchanged) (--dry-run: nothing written)\n",
     "",
     0x05,
     127},
    {"VerifySaysThatProgrammingCannotChangeThePart",
     kZt7410Chip,
     kZt7410cFile,
     {"verify", "--from", "{file}"},
     3,
     "verify: part=ZT7410 counter=100K mode=astable power=micro trip=standard config=0x05 trim=skipped verified=no "
     "differs=part,counter,mode\n",
     "quillonctl: verify: the chip differs from \"{file}\" in part (the chip holds ZT7410, not ZT7410C), counter (the "
     "chip holds 100K, not 1K) and mode (the chip holds astable, not monostable); programming cannot change the part; "
     "'program --from {file} --config-only' writes the file's configuration alone, without its trim\n",
     0x05,
     127},
    {"VerifyOfThePartAloneAdvisesNoStep",
     kZt7410cChip,
     kZt7410File,
     {"verify", "--from", "{file}"},
     3,
     "verify: part=ZT7410C counter=100K mode=astable power=micro trip=standard config=0x05 verified=no "
     "differs=part\n",
     "quillonctl: verify: the chip differs from \"{file}\" in part (the chip holds ZT7410C, not ZT7410); programming "
     "cannot change the part\n",
     0x85,
     120},
};

class BenchSessionPart : public BenchSession, public ::testing::WithParamInterface<PartCase> {};

TEST_P(BenchSessionPart, ARestoreNeedsTheFilesPart) {
  const PartCase& c = GetParam();
  Write("chip.json", c.chip);
  Write("settings.json", c.file);
  const std::string file = File("settings.json");
  Args steps = {"--trace", "{dir}/bus.vcd"};
  for (std::string step : c.steps) steps.push_back(step == "{file}" ? file : step);
  auto withFile = [&file](std::string text) {
    for (std::size_t at; (at = text.find("{file}")) != std::string::npos;) text.replace(at, 6, file);
    return text;
  };
  const ProgramRun run = Run(steps);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(run.out, withFile(c.out));
  EXPECT_EQ(run.err, withFile(c.err));
  const Json chip = Json::parse(quillon::test::FileText(File("chip.json")));
  EXPECT_EQ(chip["config"], c.configAfter);
  EXPECT_EQ(chip["trim_code"], c.trimCodeAfter);
  if (c.exitCode != 0) {
    const std::vector<int> frames = FrameOpcodes(ParseVcd(ReadWholeFile(File("bus.vcd"))));
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 2), 0) << "no write frame";
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, BenchSessionPart, ::testing::ValuesIn(kPartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same refusal with --json: both parts compared, nothing programmed.
TEST_F(BenchSession, ARefusedRestoreAsJson) {
  Write("chip.json", kZt7410Chip);
  Write("settings.json", kZt7410cFile);
  const ProgramRun run = Run({"--json", "program", "--from", "{dir}/settings.json"});
  EXPECT_EQ(run.exitCode, 3);
  const Json step = Json::parse(run.out);
  EXPECT_EQ(step["part"], "ZT7410");
  EXPECT_EQ(step["compared"][0], Json::parse(R"({"field":"part","chip":"ZT7410","wanted":"ZT7410C"})"));
  EXPECT_EQ(step["differs"], Json::parse(R"(["part","counter","mode"])"));
  EXPECT_EQ(step["exit_code"], 3);
  EXPECT_FALSE(step.contains("programmed"));
  EXPECT_FALSE(step.contains("verified"));
}

// Verify by fields, and the record of --json: what was compared.
TEST_F(BenchSession, VerifyByFieldsNamesWhatToProgram) {
  Write("chip.json", R"({"part": "ZT7410C", "config": 128, "trim_code": 127})");
  const ProgramRun same = Run({"verify", "--counter", "1", "--trip", "standard"});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  const ProgramRun differs = Run({"--json", "verify", "--counter", "10K", "--mode", "astable"});
  EXPECT_EQ(differs.exitCode, 3);
  const Json step = Json::parse(differs.out);
  EXPECT_EQ(step["differs"], Json::parse(R"(["counter"])"));
  EXPECT_EQ(step["compared"], Json::parse(R"([{"field":"counter","chip":"1","wanted":"10K"},
      {"field":"mode","chip":"astable","wanted":"astable"}])"));
  EXPECT_EQ(step["error"], "the chip differs in counter (the chip holds 1, not 10K); 'program --counter 10K --mode "
                           "astable' writes what was named");
}

// A backup that cannot be written stops the session before any write.
TEST_F(BenchSession, ABackupFolderThatIsNotThereStopsTheCallBeforeTheKit) {
  Write("chip.json", R"({"part": "ZT7410C", "config": 5, "trim_code": 127})");
  const ProgramRun run = Run({"--backup", "{dir}/nowhere", "program", "--counter", "1M"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "quillonctl: --backup: the folder \"" + File("nowhere") +
                         "\" does not exist: make it (mkdir -p) or name another\n");
  EXPECT_EQ(Json::parse(quillon::test::FileText(File("chip.json")))["config"], 5);
}

// -v tells each chip operation with its bus calls and time; --log keeps
// that and what the call showed, appended with the time: a second call
// adds to the first's lines.
TEST_F(BenchSession, VerboseAndTheLogTellEachOperation) {
  const ProgramRun first = Run({"-v", "--log", "{dir}/bench.log", "read"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_TRUE(std::regex_search(first.err, std::regex(R"(quillonctl: \[ *\d+\.\d{3} s\] read configuration: done, )"
                                                       R"(0x80 \(2 reads, the last two alike\), \d+ bus calls, [\d.]+ ms)")))
      << first.err;
  EXPECT_NE(first.err.find("] close the kit (supply off, lines idle): done"), std::string::npos) << first.err;
  ASSERT_EQ(Run({"--log", "{dir}/bench.log", "--sim-part", "ZT7410", "trim", "read"}).exitCode, 4);
  // A call whose driver cannot be made ends in the log too.
  ASSERT_EQ(Run({"--log", "{dir}/bench.log", "--trace", "{dir}/no-such-folder/bus.vcd", "read"}).exitCode, 2);

  std::vector<std::string> lines;
  std::istringstream log(quillon::test::FileText(File("bench.log")));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4} quillonctl\[\d+\] .*)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, stamp)) << line;
  std::string text;
  for (const std::string& line : lines) text += line.substr(line.find("] ") + 2) + "\n";
  EXPECT_NE(text.find("started: quillonctl --driver sim --sim-no-wait --sim-state " + File("chip.json") + " -v --log " +
                      File("bench.log") + " read\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("read: part=ZT7410C counter=1 mode=astable power=micro trip=standard config=0x00\n"
                      "close the kit"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ended with exit code 0\n"), std::string::npos);
  EXPECT_NE(text.find("error: trim read: Device has no 'C' suffix for internal CAP.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ended with exit code 4\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("ended with exit code 2\n")) << text;
}

// A run without a time lasts until a stop signal. Ctrl+C is its normal
// end: exit code 0, the supply off. Any other stop ends it as ever.
struct RunStopCase {
  const char* name;
  Args steps;
  int signal;
  int status;           // what a shell sees
  std::string ending;   // the end of standard error ("" when nothing is said)
};

void PrintTo(const RunStopCase& c, std::ostream* os) { *os << c.name; }

const RunStopCase kRunStopCases[] = {
    {"CtrlCEndsAnUntimedRun", {"power", "on", "run"}, SIGINT, 0, ""},
    {"SigtermStopsIt", {"power", "on", "run"}, SIGTERM, 143, "quillonctl: run: stopped by SIGTERM after"},
    {"CtrlCCutsATimedRunShort", {"power", "on", "run", "1h", "read"}, SIGINT, 130,
     "quillonctl: run: stopped by SIGINT after"},
    // Every other signal whose default is to end the process stops it as a kill does.
    {"SighupStopsIt", {"power", "on", "run"}, SIGHUP, 129, "quillonctl: run: stopped by SIGHUP after"},
    {"CtrlBackslashStopsIt", {"power", "on", "run"}, SIGQUIT, 131, "quillonctl: run: stopped by SIGQUIT after"},
    {"Sigusr1StopsIt", {"power", "on", "run"}, SIGUSR1, 138, "quillonctl: run: stopped by SIGUSR1 after"},
    {"Sigusr2StopsIt", {"power", "on", "run"}, SIGUSR2, 140, "quillonctl: run: stopped by SIGUSR2 after"},
    {"SigalrmStopsIt", {"power", "on", "run"}, SIGALRM, 142, "quillonctl: run: stopped by SIGALRM after"},
    {"SigvtalrmStopsIt", {"power", "on", "run"}, SIGVTALRM, 154, "quillonctl: run: stopped by SIGVTALRM after"},
    {"SigprofStopsIt", {"power", "on", "run"}, SIGPROF, 155, "quillonctl: run: stopped by SIGPROF after"},
    {"SigxcpuStopsATimedRun", {"power", "on", "run", "1h", "read"}, SIGXCPU, 152,
     "quillonctl: run: stopped by SIGXCPU after"},
};

class BenchSessionRun : public BenchSession, public ::testing::WithParamInterface<RunStopCase> {};

TEST_P(BenchSessionRun, EndsByItsSignal) {
  const RunStopCase& c = GetParam();
  // In real time: a timed run waits for it.
  Args args = {"--driver", "sim", "--trace", File("bus.vcd")};
  args.insert(args.end(), c.steps.begin(), c.steps.end());
  Surroundings around;
  around.stdoutPipe = true;
  StartedProgram started(QUILLONCTL, args, around);
  EXPECT_EQ(started.ReadLine(), "power: on");
  EXPECT_EQ(started.ReadLine().rfind("run: the kit runs ", 0), 0u);
  started.Signal(c.signal);
  const ProgramRun run = started.Wait(kGuardSeconds);
  EXPECT_FALSE(run.guardHit);
  EXPECT_EQ(run.ShellStatus(), c.status) << run.err;
  if (c.ending.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.ending), std::string::npos) << run.err;
  }
  const VcdFile trace = ParseVcd(ReadWholeFile(File("bus.vcd")));
  ASSERT_EQ(trace.error, "");
  EXPECT_EQ(trace.changes.at("supply").back().value, "0") << "the supply is left off";
}

INSTANTIATE_TEST_SUITE_P(Cli, BenchSessionRun, ::testing::ValuesIn(kRunStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon::test
