// The bench window's logic without a window: the table, the actions on
// every kit or the selected ones, the production loop, the summary and the
// report, on simulated kits (their clocks simulated too).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_panel/bench_panel.h"
#include "chip/settings_file.h"
#include "options/kit_options.h"
#include "sim/sim_kit.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

class CountingHost final : public BenchHost {
 public:
  void Wake() override { ++wakes; }
  std::atomic<int> wakes{0};
};

KitOptions SimKits(const std::vector<std::string>& args) {
  KitOptions options;
  options.driver = "sim";
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string error = ReadKitOption(args[i], args[i + 1], options);
    EXPECT_EQ(error, "") << args[i];
  }
  return options;
}

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class BenchPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quillon-bench-panel-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    bench_.reset();
    fs::remove_all(dir_);
  }

  BenchPanel& Open(const std::vector<std::string>& args, std::string report = {}) {
    BenchSetup setup{SimKits(args), std::move(report), true, 20};
    bench_ = std::make_unique<BenchPanel>(setup, host_);
    bench_->ListNow();
    bench_->Refresh();
    return *bench_;
  }
  // Takes in what the kits left until the action has ended.
  void Settle() {
    for (int i = 0; i < 30000 && (bench_->Refresh(), bench_->Busy()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(bench_->Busy());
  }
  const BenchRow& Row(const std::string& serial) {
    for (const BenchRow& row : bench_->Rows()) {
      if (row.serial == serial) return row;
    }
    ADD_FAILURE() << "no row " << serial;
    static BenchRow none;
    return none;
  }
  std::string WriteSettings(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << text;
    return path.string();
  }

  fs::path dir_;
  CountingHost host_;
  std::unique_ptr<BenchPanel> bench_;
};

TEST_F(BenchPanelTest, ProgramAllOnEightKitsOneFailingFillsEachRowAndTheReport) {
  const fs::path report = dir_ / "bench.jsonl";
  BenchPanel& bench = Open({"--sim-kits", "8", "--sim-kit", "QSIM0005,fail-write=40"}, report.string());
  ASSERT_EQ(bench.Rows().size(), 8u);
  EXPECT_EQ(bench.Summary(), "8 kits");

  ProgramChoice choice;
  choice.counter = Counter::X10K;
  choice.mode = OpMode::Monostable;
  const StepResult started = bench.ProgramAll({}, choice);
  ASSERT_FALSE(started.Failed()) << started.failure.text;
  EXPECT_TRUE(bench.Refresh().summary);
  EXPECT_TRUE(bench.Busy());
  Settle();

  for (const BenchRow& row : bench.Rows()) {
    SCOPED_TRACE(row.serial);
    if (row.serial == "QSIM0005") {
      EXPECT_EQ(row.phase, KitPhase::Failed);
      EXPECT_EQ(StateText(row).rfind("failed: ", 0), 0u) << StateText(row);
      EXPECT_NE(StateText(row).find("Error writing data to target."), std::string::npos) << StateText(row);
      continue;
    }
    EXPECT_EQ(StateText(row), "verified");
    EXPECT_EQ(CellText(row, kColumnCounter), "10K");
    EXPECT_EQ(CellText(row, kColumnMode), "monostable");
    EXPECT_EQ(CellText(row, kColumnPart), "ZT7410C");
    EXPECT_EQ(row.percent, -1);
  }
  EXPECT_EQ(RowAccessibleName(Row("QSIM0003")), "QSIM0003, ZT7410C, verified");
  EXPECT_EQ(bench.Summary(), "8 kits: 7 verified, 1 failed; not verified: QSIM0005");
  EXPECT_GT(host_.wakes.load(), 0);

  // The report: one record per kit, as each finished.
  const std::vector<std::string> lines = Lines(report);
  ASSERT_EQ(lines.size(), 8u);
  int verified = 0;
  for (const std::string& line : lines) {
    if (line.find("\"verified\":true") != std::string::npos) ++verified;
    if (line.find("\"serial\":\"QSIM0005\"") != std::string::npos) {
      EXPECT_EQ(line.find("\"failed_step\":null"), std::string::npos) << line;
      EXPECT_NE(line.find("\"exit_code\":1,"), std::string::npos) << line;
    }
    EXPECT_NE(line.find("\"version\":\"quillon "), std::string::npos) << line;
  }
  EXPECT_EQ(verified, 7);

  // The simulated chips keep what was programmed, action after action.
  ASSERT_FALSE(bench.ReadAll({Row("QSIM0002").key}).Failed());
  Settle();
  EXPECT_EQ(StateText(Row("QSIM0002")), "read");
  EXPECT_EQ(CellText(Row("QSIM0002"), kColumnCounter), "10K");
  // (The report file holds the last action's records.)
  EXPECT_EQ(Lines(report).size(), 1u);
  ASSERT_FALSE(bench.ProgramAll({}, choice).Failed());
  Settle();

  // Save Report writes the same records, as CSV for a .csv name.
  const fs::path csv = dir_ / "bench.csv";
  ASSERT_FALSE(bench.SaveReport(csv.string()).Failed());
  const std::vector<std::string> rows = Lines(csv);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0].rfind("index,serial,", 0), 0u) << rows[0];
}

TEST_F(BenchPanelTest, SelectedKitsAloneAreReadAndVerifiedAgainstAFile) {
  BenchPanel& bench = Open({"--sim-kits", "3", "--sim-kit", "QSIM0002,config=59"});
  ASSERT_FALSE(bench.ReadAll({Row("QSIM0002").key}).Failed());
  Settle();
  EXPECT_EQ(StateText(Row("QSIM0002")), "read");
  EXPECT_EQ(CellText(Row("QSIM0002"), kColumnCounter), "1K");
  EXPECT_EQ(StateText(Row("QSIM0001")), "");
  EXPECT_EQ(CellText(Row("QSIM0001"), kColumnCounter), "");
  EXPECT_EQ(bench.Summary(), "1 kit: 1 done");

  // What QSIM0002 holds, as a file: the others differ from it.
  std::string error;
  const SettingsParse parsed = ParseSettings(
      R"({"format":"quillon-settings","version":1,"part":"ZT7410C","counter":"1K","mode":"monostable",)"
      R"("power":"low","trip":"low","trim":0})");
  ASSERT_TRUE(parsed.settings) << parsed.error;
  const std::string file = (dir_ / "golden.json").string();
  ASSERT_TRUE(SaveSettingsFile(file, *parsed.settings, error)) << error;
  ASSERT_FALSE(bench.VerifyAll({}, file).Failed());
  Settle();
  EXPECT_EQ(Row("QSIM0001").phase, KitPhase::Differs);
  EXPECT_EQ(Row("QSIM0003").phase, KitPhase::Differs);
  EXPECT_EQ(StateText(Row("QSIM0001")).rfind("differs: ", 0), 0u) << StateText(Row("QSIM0001"));
  EXPECT_EQ(bench.Summary().rfind("3 kits: ", 0), 0u) << bench.Summary();
}

// What an action refuses before it touches any kit, and why.
TEST_F(BenchPanelTest, AnActionThatCannotStartSaysWhatToDo) {
  BenchPanel& bench = Open({"--sim-kits", "2"});
  const std::string bad = WriteSettings("bad.json", "{\"counter\": \"7K\"}");
  struct Case {
    const char* name;
    StepResult result;
    const char* text;  // the beginning of what the user reads
  };
  const Case cases[] = {
      {"no file", bench.VerifyAll({}, ""), "verify all needs a settings file: choose one"},
      {"missing file", bench.ProgramAllFrom({}, (dir_ / "none.json").string()), "cannot read "},
      {"bad file", bench.ProgramEachPlugged(bad), ""},
      {"no folder", bench.BackUpAll({}, (dir_ / "none").string()), "the folder "},
      {"kits gone", bench.ReadAll({"9-9"}), "the kits selected are no longer there: select others"},
      {"no report yet", bench.SaveReport((dir_ / "r.jsonl").string()), "there is nothing to report yet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.result.Failed());
    EXPECT_EQ(ShownFailure(c.result).rfind(c.text, 0), 0u) << ShownFailure(c.result);
  }
  EXPECT_FALSE(bench.Busy());
  EXPECT_FALSE(fs::exists(dir_ / "r.jsonl"));

  // One action at a time.
  ASSERT_FALSE(bench.ReadAll({}).Failed());
  EXPECT_EQ(ShownFailure(bench.ReadAll({})), "another action is running: wait for it to end, or press Stop");
  Settle();
}

TEST_F(BenchPanelTest, ATracedBenchWritesOneTracePerKit) {
  BenchPanel& bench = Open({"--sim-kits", "2", "--trace", (dir_ / "bus.vcd").string()});
  ASSERT_FALSE(bench.ReadAll({}).Failed());
  Settle();
  EXPECT_TRUE(fs::exists(dir_ / "bus-QSIM0001.vcd"));
  EXPECT_TRUE(fs::exists(dir_ / "bus-QSIM0002.vcd"));
  EXPECT_FALSE(fs::exists(dir_ / "bus.vcd"));  // the listing is not traced
}

TEST_F(BenchPanelTest, ASetupThatCannotWorkIsRefusedBeforeTheWindowOpens) {
  const std::string none = (dir_ / "none" / "x").string();
  struct Case {
    BenchSetup setup;
    std::string problem;  // its beginning
  };
  const Case cases[] = {
      {BenchSetup{SimKits({"--sim-kits", "2"}), (dir_ / "r.jsonl").string()}, ""},
      {BenchSetup{SimKits({"--sim-kits", "2"}), none}, "--report: "},
      {BenchSetup{SimKits({"--trace", none + ".vcd"}), {}}, "--trace: "},
  };
  for (const Case& c : cases) {
    const std::string problem = BenchSetupProblem(c.setup);
    EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << problem;
    EXPECT_EQ(problem.empty(), c.problem.empty()) << problem;
  }
  EXPECT_FALSE(fs::exists(dir_ / "r.jsonl"));  // checked, nothing made
}

TEST_F(BenchPanelTest, BackUpSavesEachKitsSettingsAndWritesNothing) {
  BenchPanel& bench = Open({"--sim-kits", "2", "--sim-config", "5"});
  const fs::path folder = dir_ / "backups";
  fs::create_directories(folder);
  ASSERT_FALSE(bench.BackUpAll({}, folder.string()).Failed());
  Settle();
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ++files;
    EXPECT_NE(entry.path().filename().string().find("QSIM000"), std::string::npos);
  }
  EXPECT_EQ(files, 2);
  for (const BenchRow& row : bench.Rows()) {
    EXPECT_EQ(row.phase, KitPhase::BackedUp);
    EXPECT_EQ(CellText(row, kColumnCounter), "100K");
  }
}

TEST_F(BenchPanelTest, TheTableSortsByAColumnEitherWay) {
  BenchPanel& bench = Open({"--sim-kit", "B-KIT", "--sim-kit", "C-KIT,trim=-3", "--sim-kit", "A-KIT,trim=9"});
  ASSERT_FALSE(bench.ReadAll({}).Failed());
  Settle();
  const auto order = [&bench] {
    std::string shown;
    for (const BenchRow& row : bench.Rows()) shown += row.serial + "@" + row.usbPath + " ";
    return shown;
  };
  EXPECT_EQ(order(), "B-KIT@1-1 C-KIT@1-2 A-KIT@1-3 ");
  bench.SortBy(kColumnSerial);
  EXPECT_EQ(order(), "A-KIT@1-3 B-KIT@1-1 C-KIT@1-2 ");
  bench.SortBy(kColumnSerial);  // the other way round
  EXPECT_EQ(order(), "C-KIT@1-2 B-KIT@1-1 A-KIT@1-3 ");
  bench.SortBy(kColumnTrim);  // as numbers
  EXPECT_EQ(order(), "C-KIT@1-2 B-KIT@1-1 A-KIT@1-3 ");
}

// What each cell shows of a row: outside text escaped, a serial number
// that two kits share marked, the state in words.
TEST(BenchRows, CellsShowOutsideTextEscapedAndTheStateInWords) {
  BenchRow row;
  row.index = 3;
  row.serial = "CL\x1BONE";
  row.sharedSerial = true;
  row.part = "ZT7410";
  row.config = 0x3B;
  row.phase = KitPhase::Programming;
  row.percent = 40;
  EXPECT_EQ(CellText(row, kColumnSerial), "CL\\x1BONE (shared)");
  EXPECT_EQ(CellText(row, kColumnCounter), "1K");
  EXPECT_EQ(CellText(row, kColumnPower), "low");
  EXPECT_EQ(CellText(row, kColumnTrim), "");
  EXPECT_EQ(StateText(row), "programming 40%");
  EXPECT_EQ(RowAccessibleName(row), "CL\\x1BONE (shared), ZT7410, programming 40%");
  row.phase = KitPhase::Failed;
  row.reason = "open: line one\nline two";
  EXPECT_EQ(StateText(row), "failed: open: line one\\x0Aline two");
  row.phase = KitPhase::Idle;
  row.reason.clear();
  row.inUse = true;
  EXPECT_EQ(StateText(row), "in use by another program");
  EXPECT_EQ(ColumnTitle(kColumnUsbPath), "USB Path");
}

TEST_F(BenchPanelTest, KitsPluggedInAndPulledOutComeAndGo) {
  // The plug times count from the program's start.
  const long long now = MicrosSinceProgramStart() / 1000;
  BenchPanel& bench = Open({"--sim-kit", "QSIM0001", "--sim-kit",
                            "QSIM0002,plug=" + std::to_string(now + 200) + "ms,unplug=" + std::to_string(now + 400) + "ms"});
  // Before its time the second kit is not there; then it is; then it has gone.
  std::vector<std::size_t> seen;
  for (int i = 0; i < 500 && (seen.empty() || seen.back() != 1 || seen.size() < 3); ++i) {
    bench.ListNow();
    bench.Refresh();
    if (seen.empty() || seen.back() != bench.Rows().size()) seen.push_back(bench.Rows().size());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 1}));
}

TEST_F(BenchPanelTest, TheProductionLoopProgramsEachKitOnceAsItIsPluggedIn) {
  const fs::path log = dir_ / "loop.jsonl";
  const long long now = MicrosSinceProgramStart() / 1000;
  BenchPanel& bench = Open({"--sim-kit", "QSIM0001", "--sim-kit", "QSIM0002,plug=" + std::to_string(now + 150) + "ms",
                            "--sim-kit", "QSIM0003,plug=" + std::to_string(now + 300) + "ms"},
                           log.string());
  const std::string golden = WriteSettings(
      "golden.json",
      R"({"format":"quillon-settings","version":1,"part":"ZT7410C","counter":"100","mode":"astable",)"
      R"("power":"low","trip":"standard","trim":5})");
  ASSERT_FALSE(bench.ProgramEachPlugged(golden).Failed());
  for (int i = 0; i < 5000 && Lines(log).size() < 3; ++i) {
    bench.Refresh();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  bench.Refresh();
  EXPECT_TRUE(bench.Looping());
  EXPECT_EQ(bench.Summary().rfind("Programmed as plugged in: 3 kits: 3 verified", 0), 0u) << bench.Summary();
  bench.Stop();
  Settle();
  EXPECT_FALSE(bench.Looping());
  EXPECT_EQ(bench.Summary(), "Programmed as plugged in: 3 kits: 3 verified");

  // Each kit once, each record whole in the log as its kit finished.
  std::vector<std::string> lines = Lines(log);
  ASSERT_EQ(lines.size(), 3u);
  for (const char* serial : {"QSIM0001", "QSIM0002", "QSIM0003"}) {
    int found = 0;
    for (const std::string& line : lines) found += line.find(std::string("\"serial\":\"") + serial) != std::string::npos;
    EXPECT_EQ(found, 1) << serial;
  }
  // Their rows came as they were plugged in, whether or not the table had
  // listed them yet.
  ASSERT_EQ(bench.Rows().size(), 3u);
  for (const BenchRow& row : bench.Rows()) {
    EXPECT_EQ(StateText(row), "verified");
    EXPECT_EQ(row.trim, 5);
  }
}

TEST_F(BenchPanelTest, StopEndsEveryKitBeforeItsNextStepAndClosingStopsToo) {
  // Real waits (1 ms a bus call): the kits are still busy when Stop comes.
  BenchSetup setup{SimKits({"--sim-kits", "4", "--sim-latency-us", "1000"}), {}, false, 20};
  bench_ = std::make_unique<BenchPanel>(setup, host_);
  bench_->ListNow();
  bench_->Refresh();
  ASSERT_FALSE(bench_->ProgramAll({}, ProgramChoice{}).Failed());
  bench_->Stop();
  Settle();
  for (const BenchRow& row : bench_->Rows()) {
    EXPECT_EQ(row.phase, KitPhase::Stopped) << StateText(row);
    EXPECT_NE(StateText(row).find("Stop pressed"), std::string::npos) << StateText(row);
  }
  EXPECT_EQ(bench_->Summary().rfind("4 kits: 4 failed", 0), 0u) << bench_->Summary();
  // A window closed while its kits run: the bench stops them and waits.
  ASSERT_FALSE(bench_->ReadAll({}).Failed());
  bench_.reset();
}

}  // namespace
}  // namespace quillon::test
