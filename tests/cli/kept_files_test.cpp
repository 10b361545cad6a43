// quillonctl's files, signals and output under faults, on the built
// executable: a full disk, a kill, a FIFO and a stop signal, a closed pipe,
// /dev/full, /dev/zero. What a user keeps is never lost, no bus call is made
// for a call that cannot finish its files, and the exit code says what
// happened.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/trace/vcd_reader.h"
#include "tests/support/file_text.h"
#include "tests/support/held_lock.h"
#include "tests/support/test_folder.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Json = nlohmann::json;

// How long a run may take before it counts as hanging (then it is killed).
constexpr int kKeptGuardSeconds = 30;

const std::string kOldSettings =
    "{\n  \"format\": \"quillon-settings\",\n  \"version\": 1,\n  \"counter\": \"10\",\n  \"mode\": \"astable\",\n"
    "  \"power\": \"low\",\n  \"trip\": \"low\"\n}\n";
const std::string kOldState = R"({"part": "ZT7410C", "config": 3, "trim_code": 100})";
const std::string kOldReport = "{\"index\":0,\"serial\":\"an earlier batch\"}\n";

Args Joined(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Args kSimNoWait = {"--driver", "sim", "--sim-no-wait"};

Surroundings FileSizeLimit(long bytes) {
  Surroundings around;
  around.fileSizeLimit = bytes;
  return around;
}
Surroundings StdoutPipe() {
  Surroundings around;
  around.stdoutPipe = true;
  return around;
}
Surroundings StdoutTo(const std::string& path) {
  Surroundings around;
  around.stdoutPath = path;
  return around;
}

class KeptFiles : public ::testing::Test, protected TestFolder {
 protected:
  KeptFiles() : TestFolder("quillonctl-kept") {}
  void TearDown() override {
    // A folder made read-only by a test must be writable again to go.
    std::error_code ec;
    fs::permissions(dir_ / "locked", fs::perms::owner_all, ec);
  }

  // {dir} in an argument stands for the test's folder.
  Args In(Args args) const {
    for (std::string& arg : args) {
      for (std::size_t at; (at = arg.find("{dir}")) != std::string::npos;) arg.replace(at, 5, dir_.string());
    }
    return args;
  }
  std::string In(std::string text) const { return In(Args{std::move(text)}).front(); }
  ProgramRun Run(const Args& args) const { return RunProgram(QUILLONCTL, In(args)); }

  // The new files left beside their paths.
  std::vector<std::string> NewFiles() const {
    std::vector<std::string> names;
    for (const std::string& name : Names()) {
      if (name.front() == '.' && name.size() > 4 && name.substr(name.size() - 4) == ".new") names.push_back(name);
    }
    return names;
  }
  static std::vector<Json> JsonLines(const std::string& text) {
    std::vector<Json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
  }
};

// A full disk as a process meets it: a file size limit (ulimit -f) with
// SIGXFSZ ignored. Each kept file keeps what it held; the error names it.
struct FullDiskCase {
  const char* name;
  Args args;
  std::string file;   // the kept file, in the test's folder
  std::string old;    // what it holds before
  std::string err;    // a part of standard error
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

const FullDiskCase kFullDiskCases[] = {
    {"Settings", Joined(kSimNoWait, {"read", "--save", "{dir}/chip.json"}), "chip.json", kOldSettings,
     "quillonctl: read: read --save: cannot write \"{dir}/chip.json\": File too large (\"{dir}/chip.json\" is "
     "left as it was)\n"},
    {"State", Joined(kSimNoWait, {"--sim-state", "{dir}/state.json", "read"}), "state.json", kOldState,
     "quillonctl: --sim-state: cannot write \"{dir}/state.json\": File too large"},
    {"Report", Joined(kSimNoWait, {"--sim-kits", "3", "--all", "--report", "{dir}/report.jsonl", "read"}), "report.jsonl",
     kOldReport, "quillonctl: --report: cannot write \"{dir}/report.jsonl\": File too large"},
};

class KeptFilesOnAFullDisk : public KeptFiles, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(KeptFilesOnAFullDisk, KeepWhatTheyHeldAndSayWhy) {
  const FullDiskCase& c = GetParam();
  Write(c.file, c.old);
  // Room for one line of a report, not for a settings or state file.
  StartedProgram started(QUILLONCTL, In(c.args), FileSizeLimit(60));
  const ProgramRun run = started.Wait(kKeptGuardSeconds);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find(In(c.err)), std::string::npos) << run.err;
  EXPECT_EQ(quillon::test::FileText(File(c.file)), c.old);
  if (std::string(c.name) != "Report") {
    EXPECT_EQ(NewFiles(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, KeptFilesOnAFullDisk, ::testing::ValuesIn(kFullDiskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The records a full disk let through stay in the new file, and the error
// says where.
TEST_F(KeptFiles, AReportCutShortByAFullDiskKeepsItsRecordsBeside) {
  Write("report.jsonl", kOldReport);
  StartedProgram started(QUILLONCTL, In(Joined(kSimNoWait, {"--sim-kits", "3", "--all", "--report", "{dir}/report.jsonl",
                                                    "read"})),
                         FileSizeLimit(1000));  // one record of three
  const ProgramRun run = started.Wait(kKeptGuardSeconds);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(quillon::test::FileText(File("report.jsonl")), kOldReport);
  const std::vector<std::string> left = NewFiles();
  ASSERT_EQ(left.size(), 1u) << run.err;
  EXPECT_NE(run.err.find("the records written so far are in \"" + File(left[0]) + "\""), std::string::npos)
      << run.err;
  const std::string partial = quillon::test::FileText(File(left[0]));
  ASSERT_NE(partial.find('\n'), std::string::npos) << partial;
  EXPECT_EQ(Json::parse(partial.substr(0, partial.find('\n')))["part"], "ZT7410C");
}

// Killed at each write, sync and rename the call makes (strace injects
// SIGKILL there): the settings file is always the old one or the new one,
// whole.
TEST_F(KeptFiles, AKillDuringTheWriteLeavesTheOldOrTheNewFileWhole) {
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  Write("chip.json", kOldSettings);
  const Args read = In(Joined(kSimNoWait, {"--sim-config", "0x1D", "read", "--save", "{dir}/chip.json"}));
  ASSERT_EQ(RunProgram(QUILLONCTL, read).exitCode, 0);
  const std::string newSettings = quillon::test::FileText(File("chip.json"));
  ASSERT_NE(newSettings, kOldSettings);
  int killed = 0;
  for (const char* call : {"write", "fsync", "rename"}) {
    for (int n = 1; n <= 3; ++n) {
      Write("chip.json", kOldSettings);
      const Args traced = Joined({"-f", "-qq", "-o", "/dev/null", "-e", std::string("trace=") + call, "-e",
                                "inject=" + std::string(call) + ":signal=KILL:when=" + std::to_string(n), QUILLONCTL},
                               read);
      const ProgramRun run = RunProgram("/usr/bin/strace", traced);
      killed += run.exitCode != 0;
      const std::string now = quillon::test::FileText(File("chip.json"));
      EXPECT_TRUE(now == kOldSettings || now == newSettings) << call << " " << n << ":\n" << now;
    }
  }
  EXPECT_GE(killed, 3) << "the kills reached the program";
}

// SIGPIPE: the reader of standard output goes (as head -1 does) while
// kits are programmed. Every kit is closed with a record in the report, and
// the run then ends by SIGPIPE (the shell's 141).
TEST_F(KeptFiles, AClosedPipeStopsTheBatchWithEveryKitRecorded) {
  Write("report.jsonl", kOldReport);
  StartedProgram started(QUILLONCTL,
                         In({"--driver", "sim", "--sim-latency-us", "1000", "--sim-kits", "4", "--all", "--report",
                             "{dir}/report.jsonl", "program", "--counter", "1K", "read", "read"}),
                         StdoutPipe());
  EXPECT_NE(started.ReadLine(), "");
  started.ClosePipe();
  const ProgramRun run = started.Wait(kKeptGuardSeconds);
  EXPECT_FALSE(run.guardHit);
  EXPECT_EQ(run.ShellStatus(), 141) << run.err;
  const std::vector<Json> records = JsonLines(quillon::test::FileText(File("report.jsonl")));
  ASSERT_EQ(records.size(), 4u) << run.err;
  for (const Json& record : records) {
    if (record["exit_code"] == 0) continue;
    EXPECT_EQ(record["exit_code"], 141) << record;
    EXPECT_EQ(record["error"].get<std::string>().rfind("stopped by SIGPIPE before '", 0), 0u) << record;
  }
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});
}

// In one session: the step under way ends, and the supply goes off.
TEST_F(KeptFiles, AClosedPipeEndsTheSessionWithTheSupplyOff) {
  StartedProgram started(QUILLONCTL,
                         In({"--driver", "sim", "--sim-latency-us", "1000", "--trace", "{dir}/bus.vcd", "power", "on",
                             "read", "read", "read"}),
                         StdoutPipe());
  EXPECT_EQ(started.ReadLine(), "power: on");
  started.ClosePipe();
  const ProgramRun run = started.Wait(kKeptGuardSeconds);
  EXPECT_EQ(run.ShellStatus(), 141) << run.err;
  EXPECT_NE(run.err.find("quillonctl: stopped by SIGPIPE before 'read'\n"), std::string::npos) << run.err;
  const VcdFile trace = ParseVcd(quillon::test::FileText(File("bus.vcd")));
  ASSERT_EQ(trace.error, "");
  ASSERT_TRUE(trace.changes.count("supply"));
  EXPECT_GT(trace.ChangeCount("supply"), 1) << "on, then off";
  EXPECT_EQ(trace.changes.at("supply").back().value, "0") << "the supply is left off";
}

// Standard output that cannot be written ends the run with exit code 5.
struct FullOutputCase {
  const char* name;
  Args args;
};

void PrintTo(const FullOutputCase& c, std::ostream* os) { *os << c.name; }

const FullOutputCase kFullOutputCases[] = {
    {"Steps", Joined(kSimNoWait, {"--json", "read"})},
    {"List", Joined(kSimNoWait, {"list"})},
    {"Batch", Joined(kSimNoWait, {"--sim-kits", "3", "--all", "--json", "read"})},
    {"BatchProgress", Joined(kSimNoWait, {"--sim-kits", "3", "--all", "read"})},
    {"Help", {"--help"}},
};

class KeptFilesWithAFullOutput : public KeptFiles, public ::testing::WithParamInterface<FullOutputCase> {};

TEST_P(KeptFilesWithAFullOutput, EndWithExitCode5) {
  StartedProgram started(QUILLONCTL, In(GetParam().args), StdoutTo("/dev/full"));
  const ProgramRun run = started.Wait(kKeptGuardSeconds);
  EXPECT_EQ(run.exitCode, 5) << run.err;
  EXPECT_NE(run.err.find("quillonctl: standard output: No space left on device"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cli, KeptFilesWithAFullOutput, ::testing::ValuesIn(kFullOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A full output stops a session before its next step: the kit is closed,
// the state kept.
TEST_F(KeptFiles, AFullOutputStopsTheSessionBeforeTheNextStep) {
  StartedProgram started(QUILLONCTL, In(Joined(kSimNoWait, {"--sim-state", "{dir}/state.json", "power", "on", "trim", "5"})),
                         StdoutTo("/dev/full"));
  const ProgramRun run = started.Wait(kKeptGuardSeconds);
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(run.err, "quillonctl: standard output: No space left on device; stopped before 'trim 5'\n");
  EXPECT_EQ(Json::parse(quillon::test::FileText(File("state.json")))["trim_code"], 127) << "the trim was never programmed";
}

// Output files that cannot be written, or that are the call's own input,
// stop the call before the kit is opened: no bus call, no file changed.
struct RefusedCase {
  const char* name;
  Args args;
  std::string err;      // the whole of standard error
  bool batch = false;   // --all: no trace, no state file
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

const std::string kTooLong = std::string(300, 'n') + ".json";

const RefusedCase kRefusedCases[] = {
    {"SaveIntoAFolderThatMayNotBeWritten", {"read", "--save", "{dir}/locked/s.json"},
     "quillonctl: read --save: cannot write \"{dir}/locked/s.json\": Permission denied\n"},
    {"SaveThroughADanglingLink", {"read", "--save", "{dir}/dangling.json"},
     "quillonctl: read --save: cannot write \"{dir}/dangling.json\": the folder \"{dir}/gone\" does not exist\n"},
    {"SaveUnderANameTooLong", {"read", "--save", "{dir}/" + kTooLong},
     "quillonctl: read --save: cannot write \"{dir}/" + kTooLong + "\": File name too long\n"},
    {"SaveOntoAFolder", {"read", "--save", "{dir}"}, "quillonctl: read --save: cannot write \"{dir}\": it is a folder\n"},
    {"SaveIntoASystemFolder", {"read", "--save", "/sys/quillon-settings.json"},
     "quillonctl: read --save: cannot write \"/sys/quillon-settings.json\": Permission denied\n"},
    {"ReportThatMayNotBeWritten", {"--sim-kits", "2", "--all", "--report", "{dir}/locked/r.jsonl", "read"},
     "quillonctl: --report: cannot write \"{dir}/locked/r.jsonl\": Permission denied\n", true},
    {"TraceOfTheSettingsFile", {"--trace", "{dir}/settings.json", "program", "--from", "{dir}/settings.json"},
     "quillonctl: --trace \"{dir}/settings.json\" is the file that program --from reads (\"{dir}/settings.json\"); a "
     "call never writes a file it reads: write to another file\n"},
    {"ReportOfTheSettingsFile",
     {"--sim-kits", "2", "--all", "--report", "{dir}/settings.json", "program", "--from", "{dir}/./settings.json"},
     "quillonctl: --report \"{dir}/settings.json\" is the file that program --from reads (\"{dir}/./settings.json\"); "
     "a call never writes a file it reads: write to another file\n",
     true},
    {"SaveOfTheSettingsFileThroughALink",
     {"program", "--from", "{dir}/settings.json", "read", "--save", "{dir}/link.json"},
     "quillonctl: read --save \"{dir}/link.json\" is the file that program --from reads (\"{dir}/settings.json\"); "
     "a call never writes a file it reads: write to another file\n"},
    {"SaveOfTheStateFile", {"read", "--save", "{dir}/chip.json"},
     "quillonctl: read --save \"{dir}/chip.json\" is the file that --sim-state reads (\"{dir}/chip.json\"); a call "
     "never writes a file it reads: write to another file\n"},
    {"TwoSavesOfOneFile", {"read", "--save", "{dir}/a.json", "read", "--save", "{dir}/a.json"},
     "quillonctl: read --save \"{dir}/a.json\" and read --save \"{dir}/a.json\" are the same file; give one of them "
     "another name\n"},
};

class KeptFilesRefused : public KeptFiles, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(KeptFilesRefused, BeforeAnyBusCall) {
  const RefusedCase& c = GetParam();
  Write("settings.json", kOldSettings);
  Write("chip.json", kOldState);
  fs::create_symlink(dir_ / "gone" / "s.json", dir_ / "dangling.json");
  fs::create_symlink("settings.json", dir_ / "link.json");
  fs::create_directories(dir_ / "locked");
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() == 0 && std::string(c.name).find("MayNotBeWritten") != std::string::npos) {
    GTEST_SKIP() << "the superuser may write any folder";
  }
  const std::vector<std::string> before = Names();
  const Args common = c.batch ? Args{"--driver", "sim", "--sim-no-wait", "--sim-fail-write", "1"}
                               : Args{"--driver", "sim", "--sim-no-wait", "--trace", "{dir}/bus.vcd", "--sim-state",
                                      "{dir}/chip.json", "--sim-fail-write", "1"};
  const ProgramRun run = Run(Joined(common, c.args));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, In(c.err));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Names(), before) << "no trace, no new file left";
  EXPECT_EQ(quillon::test::FileText(File("chip.json")), kOldState) << "the kit was never opened";
  EXPECT_EQ(quillon::test::FileText(File("settings.json")), kOldSettings);
}

INSTANTIATE_TEST_SUITE_P(Cli, KeptFilesRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO with no reader as an output, and SIGTERM while the call waits for
// one: the call ends at once, by SIGTERM, with no bus call and nothing left.
struct FifoCase {
  const char* name;
  Args args;
};

void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.name; }

const FifoCase kFifoCases[] = {
    {"Save", {"read", "--save", "{dir}/fifo"}},
    {"Trace", {"--trace", "{dir}/fifo", "read", "--save", "{dir}/s.json"}},
    {"Report", {"--sim-kits", "2", "--all", "--report", "{dir}/fifo", "read"}},
    {"Settings", {"program", "--from", "{dir}/fifo"}},
};

class KeptFilesOnAFifo : public KeptFiles, public ::testing::WithParamInterface<FifoCase> {};

TEST_P(KeptFilesOnAFifo, ASigtermEndsTheWait) {
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  Write("chip.json", kOldState);
  const Args args = GetParam().args;
  const bool oneKit = std::find(args.begin(), args.end(), "--all") == args.end();
  Args all = {"--driver", "sim", "--sim-no-wait"};
  if (oneKit) all = Joined(all, {"--sim-state", "{dir}/chip.json"});
  StartedProgram started(QUILLONCTL, In(Joined(all, args)));
  EXPECT_TRUE(started.WaitUntilBlockedInOpen(kKeptGuardSeconds));
  started.Signal(SIGTERM);
  const ProgramRun run = started.Wait(kKeptGuardSeconds);
  EXPECT_FALSE(run.guardHit) << "SIGTERM was not heeded";
  EXPECT_EQ(run.ShellStatus(), 143) << run.err;
  EXPECT_EQ(run.err, "quillonctl: stopped by SIGTERM before the kit was opened\n");
  EXPECT_EQ(quillon::test::FileText(File("chip.json")), kOldState);
  EXPECT_EQ(Names(), (std::vector<std::string>{"chip.json", "fifo"}));
}

INSTANTIATE_TEST_SUITE_P(Cli, KeptFilesOnAFifo, ::testing::ValuesIn(kFifoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Input files are read up to 1 MiB: a larger one is refused at once, with
// no bus call.
TEST_F(KeptFiles, ASettingsOrStateFileLargerThan1MiBIsRefused) {
  // A good document, padded with blanks past the limit.
  Write("settings.json", kOldSettings + std::string(2 * 1024 * 1024, ' '));
  Write("state.json", kOldState + std::string(2 * 1024 * 1024, '\n'));
  const ProgramRun settings = Run(Joined(kSimNoWait, {"--trace", "{dir}/bus.vcd", "program", "--from", "{dir}/settings.json"}));
  EXPECT_EQ(settings.exitCode, 2);
  EXPECT_EQ(settings.err, In("quillonctl: program --from: \"{dir}/settings.json\" is larger than 1 MiB, far more "
                             "than such a file holds\n"));
  const ProgramRun state = Run(Joined(kSimNoWait, {"--trace", "{dir}/bus.vcd", "--sim-state", "{dir}/state.json", "read"}));
  EXPECT_EQ(state.exitCode, 2);
  EXPECT_EQ(state.err, In("quillonctl: --sim-state: \"{dir}/state.json\" is larger than 1 MiB, far more than such "
                          "a file holds\n"));
  EXPECT_FALSE(fs::exists(File("bus.vcd")));
}

// A state file that cannot be used is the user's mistake (exit code 2) for
// every call that makes the simulated kit, 'list' as much as a session.
TEST_F(KeptFiles, AStateFileThatCannotBeUsedIsAUsageErrorForListToo) {
  Write("bad.json", R"({"part": "ZT9", "config": 0, "trim_code": 0})");
  struct Case {
    std::string state;
    std::string step;
    std::string err;
  };
  const std::string gone =
      "quillonctl: --sim-state: cannot write \"{dir}/gone/s.json\": the folder \"{dir}/gone\" does not exist\n";
  const Case cases[] = {
      {"{dir}/gone/s.json", "list", gone},
      {"{dir}/gone/s.json", "read", gone},
      {"{dir}/bad.json", "list", "quillonctl: --sim-state: {dir}/bad.json: unknown part \"ZT9\"\n"},
      {"{dir}/bad.json", "read", "quillonctl: --sim-state: {dir}/bad.json: unknown part \"ZT9\"\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(Joined(kSimNoWait, {"--sim-state", c.state, c.step}));
    EXPECT_EQ(run.exitCode, 2) << c.state << " " << c.step;
    EXPECT_EQ(run.err, In(c.err));
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(KeptFiles, SettingsFromDevZeroAreRefusedAtOnce) {
  StartedProgram started(QUILLONCTL, Joined(kSimNoWait, {"program", "--from", "/dev/zero"}));
  const ProgramRun run = started.Wait(kKeptGuardSeconds);
  EXPECT_FALSE(run.guardHit);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "quillonctl: program --from: \"/dev/zero\" is larger than 1 MiB, far more than such a file holds\n");
}

// A batch that ends before any kit (the driver finds none) leaves the old
// report as it was.
TEST_F(KeptFiles, ABatchWithoutKitsLeavesTheOldReport) {
  Write("report.jsonl", kOldReport);
  const ProgramRun run = RunProgram(QUILLONCTL, In({"--driver", "d2xx", "--all", "--report", "{dir}/report.jsonl",
                                                    "read"}),
                                    {"LD_LIBRARY_PATH=/nonexistent"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(quillon::test::FileText(File("report.jsonl")), kOldReport);
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});
}

// Killed in the middle of a batch: the kits that finished are in the new
// report beside the old one, which is as it was.
TEST_F(KeptFiles, AKillDuringABatchLeavesTheFinishedKitsBesideTheOldReport) {
  Write("report.jsonl", kOldReport);
  StartedProgram started(QUILLONCTL,
                         In({"--driver", "sim", "--sim-latency-us", "1000", "--sim-kits", "3", "--sim-kit",
                             "QSIM0002,fail-write=1", "--all", "--report", "{dir}/report.jsonl", "program", "--counter",
                             "1K", "read", "read", "read"}));
  // QSIM0002 fails at its first write, while the others are at work.
  std::string partial;
  for (int i = 0; i < kKeptGuardSeconds * 100 && partial.find('\n') == std::string::npos; ++i) {
    const std::vector<std::string> left = NewFiles();
    if (!left.empty()) partial = quillon::test::FileText(File(left.front()));
    if (partial.find('\n') == std::string::npos) ::usleep(10000);
  }
  started.Signal(SIGKILL);
  started.Wait(kKeptGuardSeconds);
  EXPECT_EQ(quillon::test::FileText(File("report.jsonl")), kOldReport);
  const std::vector<std::string> left = NewFiles();
  ASSERT_EQ(left.size(), 1u);
  const std::vector<Json> records = JsonLines(quillon::test::FileText(File(left.front())));
  ASSERT_GE(records.size(), 1u);
  EXPECT_EQ(records.front()["serial"], "QSIM0002");
  EXPECT_EQ(records.front()["failed_step"], "open");
}

// A blank chip reads all ones (counter code 7, bit 6, trim code 255): its
// own backup programs it back.
TEST_F(KeptFiles, ABlankChipIsRestoredFromItsOwnBackup) {
  Write("blank.json", R"({"part": "ZT7410C", "config": 127, "trim_code": 255})");
  ASSERT_EQ(Run(Joined(kSimNoWait, {"--sim-state", "{dir}/blank.json", "read", "--save", "{dir}/backup.json"})).exitCode, 0);
  Write("chip.json", kOldState);
  const ProgramRun run = Run(Joined(kSimNoWait, {"--sim-state", "{dir}/chip.json", "program", "--from", "{dir}/backup.json"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const Json chip = Json::parse(quillon::test::FileText(File("chip.json")));
  EXPECT_EQ(chip["config"], 0xFF);
  EXPECT_EQ(chip["trim_code"], 0xFF);
}

// A settings file with a key given twice, or with more after a zero byte,
// is refused with the line, before the kit is opened.
TEST_F(KeptFiles, ASettingsFileWithAKeyTwiceOrMoreAfterAZeroByteIsRefused) {
  const std::string body = kOldSettings.substr(0, kOldSettings.rfind('}'));
  struct Case {
    std::string text;
    std::string err;
  };
  const Case cases[] = {
      {body + ",\n  \"counter\": \"1M\"\n}\n", "line 9: field \"counter\": given twice; keep one\n"},
      {kOldSettings + std::string(1, '\0') + "{\"trim\": 5}",
       "line 9: a zero byte; a settings file is text, and nothing may follow its document\n"},
  };
  for (const Case& c : cases) {
    Write("settings.json", c.text);
    Write("chip.json", kOldState);
    const ProgramRun run =
        Run(Joined(kSimNoWait, {"--sim-state", "{dir}/chip.json", "program", "--from", "{dir}/settings.json"}));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, In("quillonctl: program --from: {dir}/settings.json: ") + c.err);
    EXPECT_EQ(quillon::test::FileText(File("chip.json")), kOldState);
  }
}

// Text from a file reaches the terminal with its control characters escaped.
TEST_F(KeptFiles, ASettingsKeyWithAnEscapeSequenceIsShownEscaped) {
  Write("settings.json", kOldSettings.substr(0, kOldSettings.rfind('}')) + ",\"\\u001b[2J\\u001b]0;owned\\u0007\": 1}");
  const ProgramRun run = Run(Joined(kSimNoWait, {"program", "--from", "{dir}/settings.json"}));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("field \"\\x1B[2J\\x1B]0;owned\\x07\": unknown field"), std::string::npos) << run.err;
}

// Runs that back up one kit into one folder at once (in the same second,
// mostly, so under one name): each claims a name of its own ("-2", "-3"),
// and every kit's backup is there, as it was read.
TEST_F(KeptFiles, RunsBackingUpAtOnceKeepEveryBackup) {
  fs::create_directories(dir_ / "backups");
  constexpr int kRuns = 16;
  std::vector<std::unique_ptr<StartedProgram>> runs;
  for (int config = 0; config < kRuns; ++config) {
    runs.push_back(std::make_unique<StartedProgram>(
        QUILLONCTL, In(Joined(kSimNoWait, {"--sim-config", std::to_string(config), "--backup", "{dir}/backups", "program",
                                   "--counter", "1M"}))));
  }
  std::set<std::string> saved;
  for (auto& started : runs) {
    const ProgramRun run = started->Wait(kKeptGuardSeconds);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::size_t at = run.out.find(" saved=");
    ASSERT_NE(at, std::string::npos) << run.out;
    saved.insert(run.out.substr(at + 7, run.out.find('\n', at) - at - 7));
  }
  EXPECT_EQ(saved.size(), static_cast<std::size_t>(kRuns)) << "each run names a backup of its own";
  std::set<std::string> contents;
  for (const std::string& path : saved) contents.insert(quillon::test::FileText(path));
  EXPECT_EQ(contents.size(), static_cast<std::size_t>(kRuns)) << "no backup replaced another";
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});
}

// A run killed while it runs the kit leaves no new file: the settings and
// the state get theirs only once their contents are ready.
TEST_F(KeptFiles, ARunKilledWhileTheKitRunsLeavesNoNewFile) {
  Write("chip.json", kOldState);
  StartedProgram started(QUILLONCTL,
                         In({"--driver", "sim", "--sim-state", "{dir}/chip.json", "--log", "{dir}/run.log", "power",
                             "on", "run", "1h", "read", "--save", "{dir}/saved.json"}),
                         StdoutPipe());
  EXPECT_EQ(started.ReadLine(), "power: on");
  EXPECT_EQ(started.ReadLine().rfind("run: the kit runs for 1h", 0), 0u);
  started.Signal(SIGKILL);
  started.Wait(kKeptGuardSeconds);
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});
  EXPECT_EQ(quillon::test::FileText(File("chip.json")), kOldState);
}

// New files left by writers that are gone (killed) go the next time the
// same file is written; one whose writer still holds its lock stays.
TEST_F(KeptFiles, TheNextWriteRemovesTheNewFilesOfWritersThatAreGone) {
  std::vector<std::unique_ptr<HeldLock>> live;
  std::vector<std::string> stay;
  for (const std::string name : {"saved.json", "chip.json", "bus.vcd"}) {
    Write("." + name + ".4000000-0.new", "half");
    Write("." + name + ".4000000-1.new", "");
    Write("." + name + ".4000001-0.new", "being written");
    live.push_back(std::make_unique<HeldLock>(File("." + name + ".4000001-0.new")));
    ASSERT_TRUE(live.back()->Held());
    stay.push_back("." + name + ".4000001-0.new");
  }
  const ProgramRun run = Run(Joined(kSimNoWait, {"--sim-state", "{dir}/chip.json", "--trace", "{dir}/bus.vcd", "read", "--save",
                                         "{dir}/saved.json"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::sort(stay.begin(), stay.end());
  EXPECT_EQ(NewFiles(), stay);
}

// A batch that was killed leaves its finished records in its new file; the
// next batch writing that report leaves them there and says where they are.
TEST_F(KeptFiles, TheNextBatchNamesTheRecordsABatchThatDidNotFinishLeft) {
  Write("report.jsonl", kOldReport);
  Write(".report.jsonl.4000000-0.new", "{\"index\":0,\"serial\":\"QSIM0001\"}\n");
  Write(".report.jsonl.4000002-0.new", "");  // killed before its first record
  Write(".report.jsonl.4000001-0.new", "");
  HeldLock live(File(".report.jsonl.4000001-0.new"));
  ASSERT_TRUE(live.Held());
  const ProgramRun run = Run(Joined(kSimNoWait, {"--sim-kits", "2", "--all", "--report", "{dir}/report.jsonl", "read"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, In("quillonctl: --report: a batch that did not finish left its records in "
                        "\"{dir}/.report.jsonl.4000000-0.new\"; they stay there until you remove that file\n"));
  EXPECT_EQ(JsonLines(quillon::test::FileText(File("report.jsonl"))).size(), 2u);
  EXPECT_EQ(NewFiles(), (std::vector<std::string>{".report.jsonl.4000000-0.new", ".report.jsonl.4000001-0.new"}));
}

// A log line cut short by a full disk stays as it is (several runs may
// share the log, so it is never cut back); the next run starts on a line
// of its own.
TEST_F(KeptFiles, ALogLineCutShortByAFullDiskIsFollowedOnANewLine) {
  StartedProgram cut(QUILLONCTL, In(Joined(kSimNoWait, {"--log", "{dir}/run.log", "read"})), FileSizeLimit(30));
  const ProgramRun first = cut.Wait(kKeptGuardSeconds);
  EXPECT_NE(first.err.find("quillonctl: --log: cannot write"), std::string::npos) << first.err;
  ASSERT_EQ(quillon::test::FileText(File("run.log")).size(), 30u);
  ASSERT_EQ(Run(Joined(kSimNoWait, {"--log", "{dir}/run.log", "read"})).exitCode, 0);
  const std::string log = quillon::test::FileText(File("run.log"));
  ASSERT_GT(log.size(), 31u);
  EXPECT_EQ(log[30], '\n') << log;
  std::istringstream lines(log.substr(31));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_EQ(line.find(" quillonctl["), 28u) << "after the time: " << line;
    EXPECT_EQ(line.find(" quillonctl[", 29), std::string::npos) << "two lines in one: " << line;
  }
  EXPECT_GE(count, 3);
}

// Two sessions on one simulated kit's state file: the second finds the kit
// in use, as a real kit another program has open, and leaves the state as
// the first one keeps it.
TEST_F(KeptFiles, ASecondSessionOnOneStateFileFindsTheKitInUse) {
  Write("chip.json", kOldState);
  StartedProgram first(QUILLONCTL, In(Joined(kSimNoWait, {"--sim-state", "{dir}/chip.json", "program", "--counter", "1K", "run"})),
                       StdoutPipe());
  EXPECT_EQ(first.ReadLine().rfind("program: ", 0), 0u);
  EXPECT_EQ(first.ReadLine().rfind("run: the kit runs until Ctrl+C", 0), 0u);
  const ProgramRun second =
      Run(Joined(kSimNoWait, {"--sim-state", "{dir}/chip.json", "program", "--counter", "1M", "read", "--save", "{dir}/s.json"}));
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err,
            "quillonctl: open: Error: Could not open a device\n"
            "The kit is in use by another program: another Quillon panel, quillonctl run or script has it open.\n"
            "Wait until that program ends, or close it, and try again; or choose another kit.\n");
  EXPECT_EQ(quillon::test::FileText(File("chip.json")), kOldState) << "the second run left the state alone";
  EXPECT_EQ(Names(), std::vector<std::string>{"chip.json"});
  first.Signal(SIGINT);
  EXPECT_EQ(first.Wait(kKeptGuardSeconds).exitCode, 0);
  const std::string kept = Run(Joined(kSimNoWait, {"--sim-state", "{dir}/chip.json", "read"})).out;
  EXPECT_EQ(kept.rfind("read: part=ZT7410C counter=1K ", 0), 0u) << kept;
}

// The trace takes every name that read --save takes, up to the longest a
// file name may be: its new file's name is cut short as every kept file's.
TEST_F(KeptFiles, ATraceTakesTheLongNamesThatASettingsFileTakes) {
  for (const std::size_t length : {243u, 250u, 255u}) {
    const std::string trace = std::string(length - 4, 't') + ".vcd";
    const std::string saved = std::string(length - 5, 's') + ".json";
    const ProgramRun run = Run(Joined(kSimNoWait, {"--trace", "{dir}/" + trace, "read", "--save", "{dir}/" + saved}));
    EXPECT_EQ(run.exitCode, 0) << length << ": " << run.err;
    EXPECT_TRUE(fs::exists(File(trace))) << length;
    EXPECT_TRUE(fs::exists(File(saved))) << length;
  }
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillon::test
