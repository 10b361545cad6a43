// Several simulated kits through the built quillonctl: listing, choosing a
// kit by serial number or index, and --all on eight kits of which one loses
// its bus part way through programming and one does not verify.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch_progress.h"
#include "session/report.h"
#include "cli/kit_listing.h"
#include "tests/cli/run_program.h"
#include "tests/support/file_text.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Json = nlohmann::json;

// Three kits; the second holds a ZT7410 set to 0x15.
ProgramRun Sim(Args args) {
  // These go before the caller's words, so the command and its own options stay last. The callers
  // add to the same bench: a test can append a fault to a kit with a further --sim-kit of its own.
  args.insert(args.begin(), {"--driver", "sim", "--sim-no-wait", "--sim-kits", "3", "--sim-kit",
                             "QSIM0002,part=ZT7410,config=0x15"});
  return RunProgram(QUILLONCTL, args);
}

// One parsed value per line; a last line feed adds no entry. Json::parse throws on a line that is
// not JSON, an empty one included, so a progress line or summary mixed into the JSON output fails
// the test.
std::vector<Json> JsonLines(const std::string& text) {
  std::vector<Json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

TEST(Batch, ListShowsEveryKit) {
  const ProgramRun run = Sim({"list"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Compared as a whole, so the column widths and the two spaces between columns are part of what
  // is checked.
  EXPECT_EQ(run.out,
            "index  serial    usb path  description              driver  state\n"
            "0      QSIM0001  1-1       DLP-USB245M (simulated)  sim     reachable\n"
            "1      QSIM0002  1-2       DLP-USB245M (simulated)  sim     reachable\n"
            "2      QSIM0003  1-3       DLP-USB245M (simulated)  sim     reachable\n");
  EXPECT_EQ(run.err, "");
}

TEST(Batch, ListAsJsonLines) {
  const ProgramRun run = Sim({"--json", "list"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Json> kits = JsonLines(run.out);
  ASSERT_EQ(kits.size(), 3u);
  // Parsed before comparing, so the order of keys does not matter, but a key too many or too few
  // does. The raw strings use the delimiter j because the description holds a bracket followed by
  // a quote, which would end a plain raw string.
  const Json expected = Json::parse(
      R"j({"index":1,"serial":"QSIM0002","usb_path":"1-2","serial_shared_with":[],)j"
      R"j("description":"DLP-USB245M (simulated)","driver":"sim",)j"
      R"j("reachable":true,"why_not":null})j");
  EXPECT_EQ(kits[1], expected);
}

TEST(Batch, AKitIsChosenBySerialOrIndex) {
  // Both choices mean the same kit: indexes count from 0, so index 1 is the second kit, QSIM0002.
  for (const Args& choice : {Args{"--device", "QSIM0002"}, Args{"--index", "1"}}) {
    Args args = choice;
    args.push_back("read");
    const ProgramRun run = Sim(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // 0x15 is 0x10, which gives low power, plus 5 in the low three bits, which is the counter
    // 100K. The mode and trip bits are 0: astable and standard.
    EXPECT_EQ(run.out, "read: part=ZT7410 counter=100K mode=astable power=low trip=standard config=0x15\n")
        << choice.front();
  }
  // With no choice the command does not fall on the ZT7410 at index 1: config 0x00 gives counter 1
  // and micro power.
  const ProgramRun first = Sim({"read"});
  EXPECT_EQ(first.out, "read: part=ZT7410C counter=1 mode=astable power=micro trip=standard config=0x00\n");
}

TEST(Batch, AnUnknownSerialNamesTheKitsThere) {
  const ProgramRun run = Sim({"--device", "QSIM0009", "read"});
  EXPECT_EQ(run.exitCode, 1);
  // The error goes to stderr alone, so a script that reads stdout sees no half result.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "quillonctl: open: Error: Could not open a device\n"
            "No kit with the serial number QSIM0009 is attached.\n"
            "The kits attached: QSIM0001, QSIM0002, QSIM0003 (index 0 to 2).\n");
}

TEST(Batch, AllWithJsonPrintsOneRecordPerKitInListOrder) {
  const ProgramRun run = Sim({"--json", "--all", "read"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<Json> records = JsonLines(run.out);
  ASSERT_EQ(records.size(), 3u);
  // On stdout the position of a record is its place in the list, unlike in a report file, where
  // the tests look kits up by serial number or index. Serial numbers count from 1 and indexes from
  // 0.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i]["index"], i);
    EXPECT_EQ(records[i]["serial"], "QSIM000" + std::to_string(i + 1));
    // The group "programmed" is there even when nothing was written; its fields are null. The
    // record is const, and looking up a missing key in a const JSON object is not allowed, so the
    // key has to exist.
    EXPECT_EQ(records[i]["programmed"]["config"], nullptr) << "read programs nothing";
    EXPECT_EQ(records[i]["verified"], nullptr);
  }
  EXPECT_EQ(records[1]["part"], "ZT7410");
  // JSON gives the config as a decimal number: 21 is the 0x15 set by Sim.
  EXPECT_EQ(records[1]["before"], Json::parse(R"({"config":21,"counter":"100K","mode":"astable","power":"low",
      "trip":"standard","trim":null})")) << "a ZT7410 has no trim";
  EXPECT_EQ(records[1]["usb_path"], "1-2");
  EXPECT_EQ(records[1]["version"], "quillonctl 1.0.0");
  EXPECT_EQ(records[1]["settings_file"], nullptr);
  EXPECT_EQ(records[1]["attempts"], 1);
  // The time differs from run to run, so only its length is compared, 20 characters.
  EXPECT_EQ(records[1]["time"].get<std::string>().size(), std::string("2026-12-17T14:30:12Z").size());
  EXPECT_EQ(run.err, "");
}

// Gives each test a directory for the reports, backups and traces that quillonctl writes, and
// removes it with everything in it afterwards. Tests that write no files use the plain suite Batch
// instead.
class BatchReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart. Tests within one
    // process use the same path one after the other, which works because TearDown empties it each
    // time.
    dir_ = fs::temp_directory_path() / ("quillonctl-batch-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Only builds the path; the file is created by the test or by the program under test.
  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  // Eight kits: QSIM0003 loses its bus at its 900th write (in the middle
  // of programming), bit 2 of QSIM0006 always reads 1.
  ProgramRun RunEight(const Args& report) const {
    // The stuck setting is a mask and then the value those bits read as: 0x04:0x04 holds bit 2 at
    // 1, whatever is written. The 0x08:0 used further down holds bit 3 at 0.
    Args args = {"--driver", "sim", "--sim-no-wait", "--sim-kits", "8", "--sim-kit", "QSIM0003,fail-write=900",
                 "--sim-kit", "QSIM0006,stuck=0x04:0x04"};
    // The report options have to come before the command "program", whose own options follow it.
    args.insert(args.end(), report.begin(), report.end());
    args.insert(args.end(), {"--all", "program", "--counter", "1K", "--mode", "monostable", "--power", "low",
                             "--trip", "low"});
    return RunProgram(QUILLONCTL, args);
  }
  fs::path dir_;
};

TEST_F(BatchReport, EightKitsOneUnpluggedOneNotVerifiedTheOthersProgrammed) {
  const ProgramRun run = RunEight({"--report", File("report.jsonl")});
  // Worst does not mean the highest number: the kits end with 0, 1 and 3, and 1 (not reached) wins
  // over 3 (differs).
  EXPECT_EQ(run.exitCode, 1) << "the worst of the kits': a kit that could not be reached\n" << run.err;
  const std::vector<Json> records = JsonLines(quillon::test::FileText(File("report.jsonl")));
  ASSERT_EQ(records.size(), 8u);
  // The kits finish in no fixed order, so the records are looked up by serial number. The size
  // check below also catches a serial number that was reported twice, since the second record
  // would replace the first.
  std::map<std::string, Json> bySerial;
  for (const Json& record : records) bySerial[record["serial"]] = record;
  ASSERT_EQ(bySerial.size(), 8u);

  // 1K, monostable, low power, low trip: 0x3B, with its names beside it,
  // read back and programmed alike (the part is a field of its own).
  const Json programmed = Json::parse(R"({"config":59,"counter":"1K","mode":"monostable","power":"low","trip":"low",
      "trim":null})");
  // In the expected values, 59 is 0x3B: 0x20 for low trip, 0x10 for low power, 0x08 for monostable
  // and 3 for the counter 1K. The trim is null there because the command sets none, although the
  // trim read beforehand is 0.
  for (const auto& [serial, record] : bySerial) {
    SCOPED_TRACE(serial);
    EXPECT_EQ(record["part"], "ZT7410C");
    EXPECT_EQ(record["before"]["trim"], 0);
    EXPECT_GE(record["seconds"].get<double>(), 0.0);
    // The first read worked, so "before" is filled in. The bus then failed during the write, so
    // what the chip now holds is unknown: null, and not the requested values or false.
    if (serial == "QSIM0003") {
      EXPECT_EQ(record["before"]["config"], 0x00);
      EXPECT_EQ(record["exit_code"], 1);
      EXPECT_EQ(record["failed_step"], "program");
      EXPECT_EQ(record["programmed"]["config"], nullptr) << "nothing is known to be programmed";
      EXPECT_EQ(record["read_back"]["config"], nullptr);
      EXPECT_EQ(record["verified"], nullptr);
      EXPECT_EQ(record["error"], "Error writing data to target. (sim: FT_Write failed (injected, call 900), error 4)");
    } else if (serial == "QSIM0006") {
      // The chip holds 0x00, but with bit 2 stuck it reads as 0x04, which is the counter 10K.
      EXPECT_EQ(record["before"]["config"], 0x04);
      EXPECT_EQ(record["before"]["counter"], "10K");
      EXPECT_EQ(record["exit_code"], 3);
      EXPECT_EQ(record["failed_step"], "program");
      // This records what was sent, even though the chip did not take it. Read back, 0x3B with bit
      // 2 forced on is 0x3F: the low three bits go from 3 to 7, which stands for no counter, and
      // the other settings still match.
      EXPECT_EQ(record["programmed"], programmed);
      EXPECT_EQ(record["read_back"]["config"], 0x3F);
      EXPECT_EQ(record["verified"], false);
      EXPECT_EQ(record["error"],
                "Read data not equal Program data! The chip differs in counter (the chip holds none, not 1K)");
    } else {
      EXPECT_EQ(record["before"]["config"], 0x00);
      EXPECT_EQ(record["exit_code"], 0);
      EXPECT_EQ(record["failed_step"], nullptr);
      EXPECT_EQ(record["programmed"], programmed);
      EXPECT_EQ(record["read_back"], programmed);
      EXPECT_EQ(record["verified"], true);
      EXPECT_EQ(record["error"], nullptr);
    }
  }
  // The whole text is compared, so the errors have to come in the order of the kits, not in the
  // order they failed.
  EXPECT_EQ(run.err,
            "quillonctl: QSIM0003: program: Error writing data to target. (sim: FT_Write failed (injected, call "
            "900), error 4)\n"
            "quillonctl: QSIM0006: program: Read data not equal Program data! The chip differs in counter (the "
            "chip holds none, not 1K)\n");
  // Not a terminal: a plain line for each change, the last one per kit
  // with what the chip holds, then the summary.
  EXPECT_NE(run.out.find("QSIM0001: done, verified: part=ZT7410C counter=1K mode=monostable power=low trip=low "
                         "trim=0\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("QSIM0003: failed (program): Error writing data to target."), std::string::npos);
  EXPECT_NE(run.out.find("QSIM0006: differs: Read data not equal Program data! The chip differs in counter (the "
                         "chip holds none, not 1K)"),
            std::string::npos);
  // The line feed in front makes sure the summary starts a line of its own. The counts add up to
  // the number of kits: 6 + 1 + 1 = 8.
  EXPECT_TRUE(run.out.ends_with("\n8 kits: 6 verified, 1 differs, 1 failed; not verified: QSIM0003, QSIM0006\n"))
      << run.out;
  EXPECT_EQ(run.out.find("\033["), std::string::npos) << "no cursor movement off a terminal";
}

TEST_F(BatchReport, AsCsv) {
  const ProgramRun run = RunEight({"--report", File("report.csv"), "--report-format", "csv"});
  EXPECT_EQ(run.exitCode, 1);
  std::istringstream in(quillon::test::FileText(File("report.csv")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // One header and eight records. Splitting at line feeds is enough here because none of these
  // cells holds one.
  ASSERT_EQ(lines.size(), 9u);
  // The order of the columns matters as much as their names: an empty cell can be told only by its
  // position, and a log may be continued by a later run.
  EXPECT_EQ(lines[0],
            "index,serial,usb_path,part,before_config,before_counter,before_mode,before_power,before_trip,before_trim,"
            "programmed_config,programmed_counter,programmed_mode,programmed_power,programmed_trip,programmed_trim,"
            "read_back_config,read_back_counter,read_back_mode,read_back_power,read_back_trip,read_back_trim,"
            "verified,exit_code,failed_step,error,seconds,time,version,settings_file,backup,dry_run,attempts");
  // The records come in the order the kits finished: each found by its index.
  std::map<std::string, std::string> byIndex;
  // Starts at 1 to pass over the header. The key is the text before the first comma, which is the
  // index.
  for (std::size_t i = 1; i < lines.size(); ++i) byIndex[lines[i].substr(0, lines[i].find(','))] = lines[i];
  ASSERT_EQ(byIndex.size(), 8u);
  // Calling rfind with position 0 looks at the start of the text only, so the result 0 means
  // "starts with". The comparison stops before the seconds and the time, which change from run to
  // run.
  EXPECT_EQ(byIndex["0"].rfind("0,QSIM0001,1-1,ZT7410C,0,1,astable,micro,standard,0,59,1K,monostable,low,low,,"
                               "59,1K,monostable,low,low,,yes,0,,,",
                               0),
            0u)
      << byIndex["0"];
  // After the trim of 0 come 13 empty cells: six programmed, six read back and "verified". The
  // error is quoted because it contains commas.
  EXPECT_EQ(byIndex["2"].rfind("2,QSIM0003,1-3,ZT7410C,0,1,astable,micro,standard,0,,,,,,,,,,,,,,1,program,"
                               "\"Error writing data to target. (sim: FT_Write failed (injected, call 900), error 4)\",",
                               0),
            0u)
      << byIndex["2"];
  // The end of the row, after the time: version, no settings file, no backup, not a dry run, one
  // attempt.
  EXPECT_NE(byIndex["0"].find(",quillonctl 1.0.0,,,no,1"), std::string::npos) << byIndex["0"];
}

// A plain batch read shows what each kit holds, then the summary.
TEST(Batch, AReadShowsEachKitsValues) {
  const ProgramRun run = Sim({"--all", "read"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // A read ends in "done" without "verified", as there is nothing to compare with. The ZT7410
  // below has no trim, so its line leaves the trim out.
  EXPECT_NE(run.out.find("QSIM0001: done: part=ZT7410C counter=1 mode=astable power=micro trip=standard trim=0\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("QSIM0002: done: part=ZT7410 counter=100K mode=astable power=low trip=standard\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with("\n3 kits: 3 done\n")) << run.out;
}

// --retry runs a kit that could not be reached again (its refused pin read
// was a passing fault); a kit that answered wrongly is not retried.
TEST(Batch, RetryRunsTheUnreachedKitsAgain) {
  // Two different faults. QSIM0002 has one pin read refused, the third, and works when run again.
  // QSIM0003 has the mode bit held at 0, so monostable reads back as astable however often it is
  // programmed.
  const Args batch = {"--sim-kit", "QSIM0002,fail-pin-read=3", "--sim-kit", "QSIM0003,stuck=0x08:0", "--all", "--json",
                      "program", "--mode", "monostable"};
  const ProgramRun once = Sim(batch);
  // Without a retry the unreached kit decides the exit code, ahead of the 3 of the kit that
  // differs.
  EXPECT_EQ(once.exitCode, 1);
  Args retried = batch;
  // Put at the front so that it stands before the command; Sim then places its own options ahead
  // of it.
  retried.insert(retried.begin(), {"--retry", "2"});
  const ProgramRun run = Sim(retried);
  EXPECT_EQ(run.exitCode, 3) << "the worst left: the kit that differs\n" << run.err;
  const std::vector<Json> records = JsonLines(run.out);
  ASSERT_EQ(records.size(), 3u);
  // A kit that succeeded at once is left alone while another is retried, so it is not programmed a
  // second time.
  EXPECT_EQ(records[0]["attempts"], 1);
  EXPECT_EQ(records[1]["attempts"], 2);
  EXPECT_EQ(records[1]["exit_code"], 0);
  EXPECT_EQ(records[1]["verified"], true);
  EXPECT_EQ(records[2]["attempts"], 1) << "a read-back that differs is no reason to retry";
  EXPECT_EQ(records[2]["exit_code"], 3);
}

// A settings file of the ZT7410C on a bench with a ZT7410: that kit is
// refused (nothing written) and counts as differing, in the summary and in
// its record, also in a dry run; the others are programmed.
TEST_F(BatchReport, ARestoreOntoTheOtherPartDiffers) {
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before quillonctl reads it.
  std::ofstream(File("golden.json")) << R"({"format": "quillon-settings", "version": 1, "part": "ZT7410C",
      "counter": "1K", "mode": "monostable", "power": "micro", "trip": "standard", "trim": -12})";
  for (const bool dryRun : {false, true}) {
    Args args = {"--all", "--report", File("report.jsonl"), "program", "--from", File("golden.json")};
    if (dryRun) args.insert(args.begin(), "--dry-run");
    const ProgramRun run = Sim(args);
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_NE(run.out.find("QSIM0002: differs: the settings file \"" + File("golden.json") +
                           "\" is for a ZT7410C and the chip is a ZT7410: programming cannot change the part"),
              std::string::npos)
        << run.out;
    // In a dry run the kits that fit end as "done", since nothing was written that could be
    // verified. The refused kit counts the same in both runs.
    EXPECT_TRUE(run.out.ends_with(dryRun ? "\n3 kits: 2 done, 1 differs; not verified: QSIM0002\n"
                                         : "\n3 kits: 2 verified, 1 differs; not verified: QSIM0002\n"))
        << run.out;
    const std::vector<Json> records = JsonLines(quillon::test::FileText(File("report.jsonl")));
    // Both rounds write to the same path, so still finding three records after the second shows
    // that a new batch replaces a JSON report and does not add to it.
    ASSERT_EQ(records.size(), 3u);
    for (const Json& record : records) {
      if (record["serial"] != "QSIM0002") {
        EXPECT_EQ(record["exit_code"], 0) << record;
        continue;
      }
      EXPECT_EQ(record["exit_code"], 3) << record;
      EXPECT_EQ(record["failed_step"], "program");
      // Accepts false as well as null: what matters is that a refused kit is not reported as
      // verified.
      EXPECT_NE(record["verified"], true);
      EXPECT_EQ(record["programmed"]["config"], nullptr) << "nothing written";
      EXPECT_EQ(record["read_back"]["config"], nullptr);
    }
  }
}

// A file name is outside text: the terminal and a CSV report show its
// control characters as escapes, a JSON report keeps it exact by its own
// escaping, never escaped twice.
TEST_F(BatchReport, AFileNameIsEscapedOnceWhereItIsWritten) {
  // The real name holds an escape character and a line feed. The one below is how it should look
  // when shown: a backslash, an x and two capital hex digits, all ordinary characters.
  const std::string golden = File("gold\x1b[2J\nen.json");
  const std::string shown = File("gold\\x1B[2J\\x0Aen.json");
  std::ofstream(golden) << R"({"format": "quillon-settings", "version": 1, "part": "ZT7410C",
      "counter": "1K", "mode": "monostable", "power": "micro", "trip": "standard", "trim": -12})";
  const ProgramRun run = Sim({"--all", "--report", File("report.jsonl"), "program", "--from", golden});
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  EXPECT_NE(run.out.find("QSIM0002: differs: the settings file \"" + shown + "\" is for a ZT7410C"), std::string::npos)
      << run.out;
  // Covers the whole output, so the name cannot reach the terminal raw in a progress line or in
  // the summary either.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  const std::vector<Json> records = JsonLines(quillon::test::FileText(File("report.jsonl")));
  ASSERT_EQ(records.size(), 3u);
  for (const Json& record : records) {
    // Parsing undoes the escaping of JSON once and must give back the exact name. Had the name
    // been escaped for display first, backslashes would be left over here.
    EXPECT_EQ(record["settings_file"], golden);
    if (record["serial"] != "QSIM0002") continue;
    EXPECT_NE(record["error"].get<std::string>().find("\"" + golden + "\" is for a ZT7410C"), std::string::npos)
        << record;
  }

  const ProgramRun csv =
      Sim({"--all", "--report", File("report.csv"), "--report-format", "csv", "program", "--from", golden});
  EXPECT_EQ(csv.exitCode, 3) << csv.err;
  const std::string report = quillon::test::FileText(File("report.csv"));
  // The quotes around the name are doubled because the whole cell is quoted; the name inside is in
  // its escaped form.
  EXPECT_NE(report.find("the settings file \"\"" + shown + "\"\" is for a ZT7410C"), std::string::npos) << report;
}

// A traced batch writes one trace per kit, named by its serial number.
TEST_F(BatchReport, EachKitOfATracedBatchHasATraceOfItsOwn) {
  const ProgramRun run = RunProgram(QUILLONCTL, {"--driver", "sim", "--sim-no-wait", "--sim-kits", "2", "--trace",
                                                 File("bus.vcd"), "--all", "read"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The serial number goes between the stem and the extension: bus.vcd becomes bus-QSIM0001.vcd.
  for (const char* name : {"bus-QSIM0001.vcd", "bus-QSIM0002.vcd"}) {
    const std::string trace = quillon::test::FileText(File(name));
    // A VCD file opens with its header, here from $date on, and $enddefinitions closes it, so
    // finding both shows that each trace has a complete header of its own.
    EXPECT_EQ(trace.rfind("$date", 0), 0u) << name;
    EXPECT_NE(trace.find("$enddefinitions"), std::string::npos) << name;
  }
  // The name as given is only a pattern in a batch; no file is created under it.
  EXPECT_FALSE(fs::exists(File("bus.vcd")));
}

// A production loop: the kit there at the start, then two plugged in one
// after the other, each programmed once; Ctrl+C ends the loop with exit
// code 0, and the report is a log that a later loop appends to.
TEST_F(BatchReport, AWatchProgramsEachKitOnceAsItIsPluggedIn) {
  // Ctrl+C once every kit has finished (in whatever order they were listed).
  const auto loop = [this](const Args& kits, std::size_t finishing) {
    Args args = {"--driver", "sim", "--sim-no-wait"};
    args.insert(args.end(), kits.begin(), kits.end());
    args.insert(args.end(), {"--all", "--watch", "--report", File("run.csv"), "--report-format", "csv", "program",
                             "--counter", "1K"});
    Surroundings around;
    // The output has to be read while the program still runs, because the lines decide when to
    // send Ctrl+C.
    around.stdoutPipe = true;
    StartedProgram program(QUILLONCTL, args, around);
    std::string out;
    std::size_t finished = 0;
    // Stops at the first empty line read, so an empty line in the middle of the output would end
    // the reading early.
    for (std::string line; !(line = program.ReadLine()).empty();) {
      out += line + "\n";
      // The count goes up only on a line that matches, and comparing with == sends the signal
      // once, at the last kit expected. Sent any earlier, it could end the loop before the later
      // kits are plugged in.
      if (line.find(": done, verified: ") != std::string::npos && ++finished == finishing) program.Signal(SIGINT);
    }
    ProgramRun run = program.Wait(30);
    // The lines were taken from the pipe above, so they are put into the result for the checks
    // that follow.
    run.out = out;
    return run;
  };
  const ProgramRun run =
      loop({"--sim-kits", "1", "--sim-kit", "QSIM0002,plug=300ms", "--sim-kit", "QSIM0003,plug=600ms"}, 3);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.starts_with("Each kit is run as it is plugged in; Ctrl+C ends the loop.\nQSIM0001: "))
      << run.out;
  EXPECT_TRUE(run.out.ends_with("\n3 kits: 3 verified\n")) << run.out;
  for (const char* serial : {"QSIM0001", "QSIM0002", "QSIM0003"}) {
    std::size_t count = 0;
    // Stepping one past each match lets the search move on. A count of 1 shows that a kit which
    // stays plugged in is not programmed again.
    for (std::size_t at = 0; (at = run.out.find(std::string(serial) + ": done", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 1u) << serial << "\n" << run.out;
  }
  std::istringstream report(quillon::test::FileText(File("run.csv")));
  std::vector<std::string> rows;
  // Keeps the index, serial number and USB path. The header does not contain the part's name, so
  // find returns npos and the header stays whole.
  for (std::string row; std::getline(report, row);) rows.push_back(row.substr(0, row.find(",ZT7410C")));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].rfind("index,serial,usb_path,part,before_config,", 0), 0u) << rows[0];
  // The header has to go before the sort, which would otherwise place it among the records.
  rows.erase(rows.begin());
  std::sort(rows.begin(), rows.end());  // in the order the kits finished
  EXPECT_EQ(rows, (std::vector<std::string>{"0,QSIM0001,1-1", "1,QSIM0002,1-2", "2,QSIM0003,1-3"}));

  // The next loop's records go below, with no second header.
  const ProgramRun again = loop({"--sim-kit", "LAB-1"}, 1);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  const std::string text = quillon::test::FileText(File("run.csv"));
  // One header, three records of the first loop and one of the second make five lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
  // Indexes start again at 0 in each loop, so in an appended log an index alone does not identify
  // a kit.
  EXPECT_NE(text.find("\n0,LAB-1,1-1,"), std::string::npos) << text;
}

// Every kit of a batch is backed up before its first write, by its serial
// number; a dry run writes nothing and backs nothing up.
TEST_F(BatchReport, EveryKitIsBackedUpBeforeItsFirstWrite) {
  fs::create_directories(dir_ / "backups");
  const Args program = {"--driver", "sim", "--sim-no-wait", "--sim-kits", "3", "--sim-config", "0x05",
                        "--backup", File("backups"), "--all", "--json", "program", "--counter", "1M"};
  Args dry = program;
  // The dry run has to come first: the check that the directory is empty would fail once the real
  // run had put its backups there.
  dry.insert(dry.begin(), "--dry-run");
  const ProgramRun dryRun = RunProgram(QUILLONCTL, dry);
  EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
  EXPECT_TRUE(fs::is_empty(dir_ / "backups"));
  for (const Json& record : JsonLines(dryRun.out)) {
    EXPECT_EQ(record["dry_run"], true);
    EXPECT_EQ(record["programmed"]["config"], nullptr);
    EXPECT_EQ(record["backup"], nullptr);
  }

  const ProgramRun run = RunProgram(QUILLONCTL, program);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const Json& record : JsonLines(run.out)) {
    const std::string backup = record["backup"];
    EXPECT_EQ(fs::path(backup).filename().string().rfind(record["serial"].get<std::string>() + "-", 0), 0u) << backup;
    // 100K is the counter of the starting config 0x05, not the 1M just programmed, so the backup
    // was taken before the write.
    EXPECT_EQ(Json::parse(quillon::test::FileText(backup))["counter"], "100K");
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_ / "backups")) ++files;
  EXPECT_EQ(files, 3u);
}

// The progress lines on a terminal: one per kit, rewritten in place.
TEST(BatchProgressLines, OnATerminalEachKitKeepsItsLine) {
  // open_memstream allocates the buffer and sets both variables when the stream is flushed or
  // closed. They may be read only after fclose, and the caller frees the buffer.
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  {
    // The inner block ends the progress object before the stream it writes to is closed.
    cli::BatchProgress progress(out, {"A1", "B22"}, true);
    // The cursor rests below the last line, so kit 0 of two is reached by going up 2 lines. The
    // line is cleared and rewritten, and the cursor goes down 2 again. Kit 1 needs 1 line each
    // way.
    progress.Update(0, "program", "running");
    // Only the first line of a message is shown: a second would push the lines below out of place
    // and upset the cursor counts. The step stays "open", as no update has changed it for this
    // kit.
    progress.Message(1, "Error writing data to target.\nmore");
  }
  std::fclose(out);
  const std::string written(text, size);
  std::free(text);
  EXPECT_EQ(written,
            "A1   open: waiting\n"
            "B22  open: waiting\n"
            "\033[2A\r\033[2KA1   program: running\033[2B\r"
            "\033[1A\r\033[2KB22  open: Error writing data to target.\033[1B\r");
}

TEST(BatchReportLines, CsvQuotesWhatNeedsIt) {
  KitRecord record;
  record.serial = "A,1";
  record.error = "say \"no\"\nand stop";
  record.exitCode = 1;
  // Quotes inside a quoted cell are doubled, while the line feed is kept as it is, so one record
  // can span two lines of the file. The other cells show a record's defaults: index 0, 0.000
  // seconds, no dry run, one attempt.
  EXPECT_EQ(FormatCsvLine(record),
            "0,\"A,1\",,,,,,,,,,,,,,,,,,,,,,1,,\"say \"\"no\"\"\nand stop\",0.000,,,,,no,1\n");
}

// Text a spreadsheet would take for a formula is written as text.
TEST(BatchReportLines, CsvTextThatLooksLikeAFormulaStaysText) {
  // A serial number and the cell expected for it. Text starting with =, +, -, @ or a tab gets an
  // apostrophe in front and is quoted; the ordinary serial number at the end of the table has to
  // come through unchanged.
  struct Case {
    std::string serial;
    std::string cell;
  };
  const Case cases[] = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1", "\"'+1\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tA", "\"'\tA\""},
      {"QSIM0001", "QSIM0001"},
  };
  for (const Case& c : cases) {
    KitRecord record;
    record.serial = c.serial;
    record.before.trim = -12;  // a number stays a number
    EXPECT_EQ(FormatCsvLine(record), "0," + c.cell + ",,,,,,,,-12,,,,,,,,,,,,,,0,,,0.000,,,,,no,1\n") << c.serial;
  }
  // The same rule applies to the error column, not just to serial numbers.
  KitRecord failed;
  failed.exitCode = 1;
  failed.failedStep = "open";
  failed.error = "-1 kits";
  EXPECT_EQ(FormatCsvLine(failed), "0,,,,,,,,,,,,,,,,,,,,,,,1,open,\"'-1 kits\",0.000,,,,,no,1\n");
}

// A kit's USB strings reach the terminal with control characters escaped;
// JSON takes any bytes.
// Clone boards that share a serial number: each names the others, with the
// way to choose one; JSON gives their indexes.
TEST(KitListing, MarksTheKitsThatShareASerialNumber) {
  KitList list;
  list.kits.push_back({0, "CLONE", "DLP-USB245M", "libftdi", true, {}, {}, "1-1"});
  list.kits.push_back({1, "OWN", "DLP-USB245M", "libftdi", true, {}, {}, "1-2"});
  list.kits.push_back({2, "CLONE", "DLP-USB245M", "libftdi", false, {}, "held", "1-3.1"});
  list.kits.push_back({3, "CLONE", "DLP-USB245M", "libftdi", true, {}, {}, "1-3.2"});
  // A kit that cannot be reached still counts as sharing the number, as index 2 does here. Each
  // kit lists the others but not itself.
  EXPECT_EQ(cli::FormatKitListText(list),
            "index  serial  usb path  description  driver   state\n"
            "0      CLONE   1-1       DLP-USB245M  libftdi  reachable; serial number shared with index 2, 3: "
            "choose by --usb-path or --index\n"
            "1      OWN     1-2       DLP-USB245M  libftdi  reachable\n"
            "2      CLONE   1-3.1     DLP-USB245M  libftdi  not reachable: held; serial number shared with index 0, 3: "
            "choose by --usb-path or --index\n"
            "3      CLONE   1-3.2     DLP-USB245M  libftdi  reachable; serial number shared with index 0, 2: "
            "choose by --usb-path or --index\n");
  const std::vector<Json> kits = JsonLines(cli::FormatKitListJson(list));
  ASSERT_EQ(kits.size(), 4u);
  // The indexes are numbers in a list, and a kit with a serial number of its own gets an empty
  // list, not null.
  EXPECT_EQ(kits[0]["serial_shared_with"], Json::parse("[2,3]"));
  EXPECT_EQ(kits[1]["serial_shared_with"], Json::parse("[]"));
  EXPECT_EQ(kits[3]["usb_path"], "1-3.2");
}

TEST(KitListing, ShowsUsbStringsWithTheirControlCharactersEscaped) {
  KitList list;
  list.kits.push_back({0, "\x1b]0;owned\x07", "DLP\xc2\x9b" "2J", "libftdi", true, {}, {}, "1-\x1b"});
  // The byte FF cannot occur in UTF-8, so it is shown by its value. The empty description and USB
  // path are shown as a dash, which keeps the columns readable.
  list.kits.push_back({1, "BAD\xff", "", "libftdi", false, {}, "held by \x1b[5m", ""});
  // Column widths follow the escaped text: the first serial number takes 16 characters when shown,
  // and the second is padded to match.
  EXPECT_EQ(cli::FormatKitListText(list),
            "index  serial            usb path  description  driver   state\n"
            "0      \\x1B]0;owned\\x07  1-\\x1B    DLP\\u009B2J  libftdi  reachable\n"
            "1      BAD\\xFF           -         -            libftdi  not reachable: held by \\x1B[5m\n");
  const std::string json = cli::FormatKitListJson(list);
  EXPECT_EQ(json.find('\x1b'), std::string::npos);
  // JSON text has to be valid UTF-8, so the byte FF is replaced by U+FFFD, which is EF BF BD in
  // UTF-8. The original byte cannot be recovered from the listing.
  EXPECT_NE(json.find("\"serial\":\"BAD\xef\xbf\xbd\""), std::string::npos) << json;
}

}  // namespace
}  // namespace quillon::test
