// quillonctl's configuration file, through the real program: what the file
// gives and the command line overrides, --no-config, aliases, 'config', and
// every kind of bad file, each stopping the call with no bus call at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/run_program.h"
#include "tests/support/file_text.h"
#include "tests/support/test_folder.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Each test has a home folder ({dir}/home) and a configuration folder of
// its own, so the file of the person who runs the tests is never read.
class ConfigFile : public ::testing::Test, protected TestFolder {
 protected:
  ConfigFile() : TestFolder("quillonctl-config") {
    fs::create_directories(File("xdg/quillon"));
    fs::create_directories(File("home/backups"));
  }

  // {dir}: the test's folder; {conf}: the configuration file.
  std::string Expand(std::string text) const {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{conf}", Conf()}, {"{dir}", dir_.string()}}) {
      for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
    }
    return text;
  }

  std::string Conf() const { return File("xdg/quillon/quillonctl.conf"); }

  ProgramRun Run(Args args, const std::optional<std::string>& file) const {
    if (file) Write("xdg/quillon/quillonctl.conf", Expand(*file));
    for (std::string& arg : args) arg = Expand(arg);
    return RunProgram(QUILLONCTL, args, {"XDG_CONFIG_HOME=" + File("xdg"), "HOME=" + File("home")});
  }
};

const std::string kSim = "[defaults]\ndriver = sim\n";

// What the file gives, and what the command line says instead.
struct UseCase {
  const char* name;
  std::optional<std::string> file;  // none: no file at all
  Args args;
  int exitCode;
  std::string out;  // the whole of standard output
  std::string err;  // the whole of standard error
};

void PrintTo(const UseCase& c, std::ostream* os) { *os << c.name; }

const UseCase kUseCases[] = {
    {"TheFileGivesTheDriver", kSim, {"--sim-no-wait", "--sim-config", "0x05", "read"}, 0,
     "read: part=ZT7410C counter=100K mode=astable power=micro trip=standard config=0x05\n", ""},
    {"TheCommandLineWinsOverTheFile", "[defaults]\ndriver = d2xx\n",
     {"--driver", "sim", "--sim-no-wait", "read"}, 0,
     "read: part=ZT7410C counter=1 mode=astable power=micro trip=standard config=0x00\n", ""},
    {"NoConfigLeavesTheFileUnread", kSim, {"--no-config", "--sim-no-wait", "read"}, 2, "",
     "quillonctl: option '--sim-no-wait' applies to '--driver sim' only\n"
     "(quillonctl --help lists the steps and options)\n"},
    {"AnAliasOpensItsKit", kSim + "[aliases]\nbench3 = QSIM0003\n",
     {"--sim-no-wait", "--sim-kits", "4", "--sim-kit", "QSIM0003,config=0x2D", "--device", "bench3", "read"}, 0,
     "read: part=ZT7410C counter=100K mode=monostable power=micro trip=low config=0x2D\n", ""},
    {"ASerialNumberIsTakenAsItIs", kSim + "[aliases]\nbench3 = QSIM0003\n",
     {"--sim-no-wait", "--sim-kits", "4", "--sim-kit", "QSIM0002,config=0x2D", "--device", "QSIM0002", "read"}, 0,
     "read: part=ZT7410C counter=100K mode=monostable power=micro trip=low config=0x2D\n", ""},
    {"NoConfigTakesAnAliasForASerialNumber", kSim + "[aliases]\nbench3 = QSIM0003\n",
     {"--no-config", "--driver", "sim", "--sim-no-wait", "--sim-kits", "2", "--device", "bench3", "read"}, 1, "",
     "quillonctl: open: Error: Could not open a device\n"
     "No kit with the serial number bench3 is attached.\n"
     "The kits attached: QSIM0001, QSIM0002 (index 0 to 1).\n"},
    {"ABadBackupFolderNamesTheLineThatGaveIt", kSim + "backup = ~/none\n",
     {"--sim-no-wait", "trim", "5"}, 2, "",
     "quillonctl: --backup: the folder \"{dir}/home/none\" does not exist: make it (mkdir -p) or name another\n"
     "({conf} gives driver (line 2), backup (line 3); --no-config leaves the file unread)\n"},
    {"TheCommandLineBackupWins", kSim + "backup = ~/none\n",
     {"--backup", "{dir}/home/backups", "--sim-no-wait", "--quiet", "trim", "5"}, 0, "", ""},
    {"ConfigShowsWhatTheFileSets",
     "# the bench\n[defaults]  ; what every call gets\ndriver = sim\t# no board\nlog = q#1.log\n\n; kits\n[aliases]\n"
     "bench3 = FT3ABC12\nbench-left = QL\xC2\x9B\nreport-kit = X\n",
     {"config"}, 0,
     "configuration file: {conf}\n"
     "[defaults]\n"
     "driver = sim   (line 3)\n"
     "log = q#1.log  (line 4)\n"
     "[aliases]\n"
     "bench3 = FT3ABC12      (line 8)\n"
     "bench-left = QL\\u009B  (line 9)\n"
     "report-kit = X         (line 10)\n",
     ""},
    {"ConfigWithoutAFile", std::nullopt, {"config"}, 0,
     "configuration file: {conf} (there is none; quillonctl uses its built-in defaults)\n"
     "A file there sets quillonctl's defaults: a [defaults] section with driver, backup, log and\n"
     "report (for --all), an [aliases] section with names for kits (bench3 = FT3ABC12): see\n"
     "'quillonctl --help'.\n",
     ""},
    {"ConfigWithNoConfig", kSim, {"--no-config", "config"}, 0,
     "configuration file: {conf} (not read: --no-config)\n", ""},
    {"ConfigOfAFileThatSetsNothing", "# nothing yet\n[defaults]\n[aliases]\n", {"config"}, 0,
     "configuration file: {conf} (it sets nothing)\n", ""},
    {"ConfigTakesNoSteps", kSim, {"config", "read"}, 2, "",
     "quillonctl: 'config' shows the configuration file; it takes no steps\n"
     "(quillonctl --help lists the steps and options)\n"},
};

class ConfigFileUse : public ConfigFile, public ::testing::WithParamInterface<UseCase> {};

TEST_P(ConfigFileUse, GivesWhatTheCommandLineLeavesOpen) {
  const UseCase& c = GetParam();
  const ProgramRun run = Run(c.args, c.file);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(run.out, Expand(c.out));
  EXPECT_EQ(run.err, Expand(c.err));
}

INSTANTIATE_TEST_SUITE_P(Cli, ConfigFileUse, ::testing::ValuesIn(kUseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The files the defaults name are the ones written.
TEST_F(ConfigFile, TheFilesItNamesAreWritten) {
  const std::string file = kSim + "backup = ~/backups\nlog = {dir}/file.log\nreport = {dir}/batch.jsonl\n";
  ASSERT_EQ(Run({"--sim-no-wait", "--quiet", "--log", "{dir}/line.log", "trim", "5"}, file).exitCode, 0);
  EXPECT_FALSE(fs::exists(File("file.log")));
  EXPECT_NE(FileText(File("line.log")).find("trim: trim=5 verified=yes"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(File("home/backups")), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(File("batch.jsonl")));

  ASSERT_EQ(Run({"--sim-no-wait", "--sim-kits", "3", "--all", "--quiet", "read"}, file).exitCode, 0);
  const std::string report = FileText(File("batch.jsonl"));
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3) << report;
  EXPECT_NE(FileText(File("file.log")).find(Conf() + " gives driver (line 2), backup (line 3), log (line 4), "
                                                     "report (line 5)"),
            std::string::npos);
}

// A bad file stops every call, 'config' too, before the kit is opened: the
// trace is never made and the simulated chip keeps its state.
struct BadFileCase {
  const char* name;
  std::string file;
  std::string error;  // after "quillonctl: {conf}:"
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

const BadFileCase kBadFiles[] = {
    {"UnknownSection", "[defaults]\ndriver = sim\n[default]\n",
     "3: unknown section [default] (a configuration file has [defaults] and [aliases])"},
    {"UnknownKey", "# bench\n[defaults]\nbackups = ~/b\n",
     "3: unknown key 'backups' in [defaults] (driver, backup, log or report)"},
    {"UnknownDriver", "[defaults]\ndriver = ftdi\n", "2: driver: unknown driver 'ftdi' (d2xx, libftdi or sim)"},
    {"NoEqualsSign", "[defaults]\ndriver sim\n",
     "2: 'driver sim' is not a line of an INI file: write a [section], 'key = value', or a comment beginning with "
     "# or ;"},
    {"NoKey", "[aliases]\n= FT3ABC12\n",
     "2: '= FT3ABC12' is not a line of an INI file: write a [section], 'key = value', or a comment beginning with "
     "# or ;"},
    {"UnclosedSection", "[defaults\n", "1: '[defaults' is not a section: write [defaults] or [aliases]"},
    {"KeyBeforeAnySection", "driver = sim\n",
     "1: 'driver' stands before any section: put it under [defaults] or [aliases]"},
    {"NoValue", "[defaults]\nlog =\n", "2: 'log' has no value: give one, or remove the line"},
    {"OnlyACommentForAValue", "[defaults]\nlog =# none yet\n", "2: 'log' has no value: give one, or remove the line"},
    {"QuotedValue", "[defaults]\nbackup = \"~/kit backups\"\n",
     "2: 'backup': write the value without quotes ('~/kit backups')"},
    {"KeyTwice", "[defaults]\ndriver = sim\n\ndriver = sim\n", "4: 'driver' is given twice (first on line 2); keep one"},
    {"SectionTwice", "[defaults]\n[aliases]\n[defaults]\n",
     "3: section [defaults] is given twice (first on line 1); keep one"},
    {"AnotherUsersHome", "[defaults]\nbackup = ~root/b\n",
     "2: 'backup': '~root/b' is not expanded (only '~/' is, for the home folder): write the whole path"},
    {"AliasLikeASerialNumber", "[aliases]\nFT3ABC12 = FT9XYZ00\n",
     "2: alias 'FT3ABC12' could be taken for a serial number (it has no lower-case letter): give the kit a name "
     "with one, such as 'bench3'"},
    {"AliasWithABlank", "[aliases]\nbench 3 = FT3ABC12\n",
     "2: alias 'bench 3': an alias is 1 to 32 letters, digits, '-' and '_', beginning with a letter"},
    {"AliasTwice", "[aliases]\nbench3 = A\nbench3 = B\n", "3: alias 'bench3' is given twice (first on line 2); keep one"},
    {"AliasesThatDifferInCaseOnly", "[aliases]\nbench3 = A\nBench3 = B\n",
     "3: alias 'Bench3' clashes with alias 'bench3' (line 2): they differ in letter case only; rename one"},
    {"AliasOfAnAlias", "[aliases]\nleft = bench3\nbench3 = FT3ABC12\n",
     "2: alias 'left' stands for 'bench3', which is itself an alias (line 3): give the kit's serial number"},
    {"ControlCharacter", "[defaults]\nlog = a\x1b[2Jb\n",
     "2: a control character (\\x1B); a configuration file is text: remove it"},
};

class ConfigFileBad : public ConfigFile, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(ConfigFileBad, StopsTheCallWithNoBusCall) {
  const std::string kept = R"({"part": "ZT7410C", "config": 3, "trim_code": 100})";
  Write("chip.json", kept);
  const std::string error = "quillonctl: {conf}:" + GetParam().error +
                            "\n(correct the file, or give --no-config to leave it unread)\n";
  for (const Args& args : {Args{"--driver", "sim", "--sim-no-wait", "--trace", "{dir}/bus.vcd", "--sim-state",
                                "{dir}/chip.json", "--sim-fail-write", "1", "program", "--counter", "1K"},
                           Args{"config"}}) {
    const ProgramRun run = Run(args, GetParam().file);
    EXPECT_EQ(run.exitCode, 2) << args.back();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Expand(error));
  }
  EXPECT_FALSE(fs::exists(File("bus.vcd")));
  EXPECT_EQ(FileText(File("chip.json")), kept);
  // --no-config runs the call as if there were no file.
  EXPECT_EQ(Run({"--no-config", "--driver", "sim", "--sim-no-wait", "read"}, std::nullopt).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Cli, ConfigFileBad, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be read whole is named, with why.
TEST_F(ConfigFile, AFileTooLargeOrNotAFileIsRefused) {
  const std::string tooLarge = "[defaults]\n" + std::string(64 * 1024, '#') + "\n";
  ProgramRun run = Run({"config"}, tooLarge);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, Expand("quillonctl: configuration file: \"{conf}\" is larger than 65536 bytes, far more than "
                            "such a file holds\n"
                            "(correct the file, or give --no-config to leave it unread)\n"));

  fs::remove(Conf());
  fs::create_directory(Conf());
  run = Run({"--driver", "sim", "--sim-no-wait", "read"}, std::nullopt);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, Expand("quillonctl: configuration file: cannot read \"{conf}\": Is a directory\n"
                            "(correct the file, or give --no-config to leave it unread)\n"));
}

// XDG_CONFIG_HOME names the folder; when it is not an absolute path,
// ~/.config does; without a home folder there is no file.
TEST_F(ConfigFile, TheFolderFollowsTheEnvironment) {
  const std::string home = File("home");
  fs::create_directories(home + "/.config/quillon");
  Write("home/.config/quillon/quillonctl.conf", kSim);
  for (const char* xdg : {"XDG_CONFIG_HOME=", "XDG_CONFIG_HOME=relative/folder"}) {
    const ProgramRun run = RunProgram("/usr/bin/env", {xdg, "HOME=" + home, QUILLONCTL, "config"});
    EXPECT_EQ(run.out, "configuration file: " + home + "/.config/quillon/quillonctl.conf\n[defaults]\n"
                       "driver = sim  (line 2)\n") << xdg;
  }
  const ProgramRun run = RunProgram("/usr/bin/env", {"-u", "HOME", "-u", "XDG_CONFIG_HOME", QUILLONCTL, "config"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "configuration file: none, as the environment names no configuration folder (set HOME or "
                     "XDG_CONFIG_HOME)\n");
}

// Windows' line ends and Notepad's byte-order mark are read as any other file.
TEST_F(ConfigFile, ReadsAFileWrittenOnWindows) {
  const ProgramRun run =
      Run({"--sim-no-wait", "--sim-kits", "2", "--device", "right", "trim", "read"},
          "\xEF\xBB\xBF[defaults]\r\ndriver = sim\r\n\r\n[aliases]\r\nright = QSIM0002\r\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "trim read: trim=0\n");
}

}  // namespace
}  // namespace quillon::test
