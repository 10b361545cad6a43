// quillonctl killed (SIGKILL) at random instants while it keeps files on
// the simulated kit: a session with read --save, --sim-state, --trace,
// --backup and --log, a batch with --all --report, --backup and --log.
// After each run every file the user had is as it was, byte for byte, or
// complete (valid, with that run's new contents); after one more run of
// each on the same paths no new file is left beside them, but for the
// records of killed batches, which that batch names.
//
// About 30 s, run after run in one process at a time (so one core at
// most): QUILLON_CHAOS_SECONDS sets the length, QUILLON_CHAOS_SEED the
// seed (else the time, printed so that a failure can be run again). The
// figures (runs, kills, files checked) are printed at the end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chip/config_register.h"
#include "chip/settings_file.h"
#include "tests/cli/run_program.h"
#include "tests/support/file_text.h"
#include "tests/support/test_folder.h"
#include "tests/trace/vcd_reader.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kGuardSeconds = 30;
constexpr int kBatchKits = 3;
const std::string kFailingKit = "QSIM0002";

long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

// One run's plan: a session or a batch, and the counter it programs.
struct Plan {
  bool batch = false;
  std::string counter;
  Args args;
};

// A batch ends with its failing kit's exit code, 1 (not reached).
int ExitCodeOf(const Plan& plan) { return plan.batch ? 1 : 0; }

class Chaos : public ::testing::Test, protected TestFolder {
 protected:
  Chaos() : TestFolder("quillonctl-chaos") { fs::create_directories(dir_ / "backups"); }

  Plan MakePlan(bool batch, std::mt19937& random) const {
    static const char* const kCounters[] = {"1", "10", "100", "1K", "10K", "100K", "1M"};
    static const char* const kModes[] = {"astable", "monostable"};
    Plan plan;
    plan.batch = batch;
    plan.counter = kCounters[random() % 7];
    // No sleep waits, but each bus call takes 20 us: a run lasts a few
    // tenths of a second, long enough for a kill to land anywhere in it.
    plan.args = {"--driver",  "sim",           "--sim-no-wait", "--sim-latency-us", "20",
                 "--log",     File("run.log"), "--backup",      File("backups")};
    if (batch) {
      // The kit that fails at once has its record written early: a kill
      // then often leaves the batch's records in its new file.
      plan.args.insert(plan.args.end(), {"--sim-kits", std::to_string(kBatchKits), "--sim-kit",
                                         kFailingKit + ",fail-write=1", "--all", "--report", File("report.jsonl")});
    } else {
      plan.args.insert(plan.args.end(), {"--sim-state", File("state.json"), "--trace", File("bus.vcd")});
    }
    plan.args.insert(plan.args.end(), {"program", "--counter", plan.counter, "--mode", kModes[random() % 2]});
    if (!batch) plan.args.insert(plan.args.end(), {"read", "--save", File("saved.json")});
    return plan;
  }

  // What the user's files hold now: every file of the folder and of the
  // backup folder that is not a new file.
  std::map<std::string, std::string> UserFiles() const {
    std::map<std::string, std::string> files;
    for (const fs::path& folder : {dir_, dir_ / "backups"}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !IsNewFile(name)) files[entry.path().string()] = FileText(entry.path().string());
      }
    }
    return files;
  }

  static bool IsNewFile(const std::string& name) {
    return name.size() > 5 && name.front() == '.' && name.substr(name.size() - 4) == ".new";
  }

  // Whether a kept file holds the complete contents a run of this plan writes.
  static std::string Incomplete(const std::string& path, const std::string& text, const Plan& plan) {
    const std::string name = fs::path(path).filename().string();
    if (name == "saved.json") {
      const SettingsParse parsed = ParseSettings(text);
      if (!parsed.settings) return "not a settings file: " + parsed.error;
      if (NameOf(parsed.settings->config.counter) != plan.counter) return "another run's settings";
      return {};
    }
    if (name == "state.json") {
      const Json state = Json::parse(text, nullptr, false);
      if (state.is_discarded() || !state.contains("config")) return "not a state";
      const auto config = ConfigRegister::Decode(static_cast<std::uint8_t>(state["config"].get<int>()));
      if (NameOf(config.counter) != plan.counter) return "another run's state";
      return {};
    }
    if (name == "bus.vcd") {
      const VcdFile trace = ParseVcd(text);
      return trace.error.empty() && !trace.vars.empty() ? std::string() : "not a whole trace: " + trace.error;
    }
    if (name == "report.jsonl") {
      std::istringstream lines(text);
      int records = 0;
      for (std::string line; std::getline(lines, line); ++records) {
        const Json record = Json::parse(line, nullptr, false);
        if (record.is_discarded()) return "a record that is not JSON";
        const bool failing = record["serial"] == kFailingKit;
        if (failing ? record["exit_code"] != 1 : record["programmed"]["counter"] != plan.counter) {
          return "a record not this run's";
        }
      }
      return records == kBatchKits ? std::string() : "not every kit's record";
    }
    if (fs::path(path).parent_path().filename() == "backups") {
      return ParseSettings(text).settings ? std::string() : "a backup that is not a settings file";
    }
    return "an unknown file";
  }

  // After a run: each file as it was or complete; every backup there; the
  // log as it was with whole lines after it. Returns the files checked.
  int CheckAfter(const std::map<std::string, std::string>& before, const Plan& plan, bool killed) {
    int checked = 0;
    const std::map<std::string, std::string> now = UserFiles();
    for (const auto& [path, text] : before) {
      ++checked;
      const auto at = now.find(path);
      if (at == now.end()) {
        ADD_FAILURE() << path << " is gone";
        continue;
      }
      if (fs::path(path).filename() == "run.log") {
        EXPECT_EQ(at->second.substr(0, text.size()), text) << "the log's earlier lines changed";
        continue;
      }
      const bool backup = fs::path(path).parent_path().filename() == "backups";
      if (at->second == text) continue;
      EXPECT_FALSE(backup) << path << ": a backup was replaced";
      const std::string why = Incomplete(path, at->second, plan);
      EXPECT_EQ(why, "") << path << (killed ? " after a kill" : "") << ":\n" << at->second;
    }
    for (const auto& [path, text] : now) {
      if (before.count(path) != 0) continue;
      ++checked;
      if (fs::path(path).filename() == "run.log") continue;
      EXPECT_EQ(Incomplete(path, text, plan), "") << path << " appeared incomplete:\n" << text;
    }
    // Two runs' text never stands on one line.
    std::istringstream log(FileText(File("run.log")));
    for (std::string line; std::getline(log, line);) {
      const std::size_t first = line.find(" quillonctl[");
      EXPECT_EQ(line.find(" quillonctl[", first == std::string::npos ? 0 : first + 1), std::string::npos) << line;
    }
    return checked;
  }

  std::vector<std::string> NewFilesLeft() const {
    std::vector<std::string> left;
    for (const fs::path& folder : {dir_, dir_ / "backups"}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (IsNewFile(entry.path().filename().string())) left.push_back(entry.path().string());
      }
    }
    return left;
  }
};

TEST_F(Chaos, KilledRunsLeaveEveryKeptFileWholeAndNothingBehind) {
  const long seconds = EnvNumber("QUILLON_CHAOS_SECONDS", 30);
  const auto seed = static_cast<unsigned>(
      EnvNumber("QUILLON_CHAOS_SEED", static_cast<long>(Clock::now().time_since_epoch().count() % 1000000007)));
  std::mt19937 random(seed);
  std::printf("chaos: seed %u (QUILLON_CHAOS_SEED), %ld s (QUILLON_CHAOS_SECONDS)\n", seed, seconds);
  Write("saved.json", "{\"format\": \"an earlier file\"}\n");
  Write("report.jsonl", "{\"index\":0,\"serial\":\"an earlier batch\"}\n");
  Write("run.log", "an earlier line\n");
  int runs = 0, kills = 0, checked = 0;

  // One run of each, to the end: how long a run takes.
  double lasts[2] = {0, 0};
  for (const bool batch : {false, true}) {
    const Plan plan = MakePlan(batch, random);
    const auto before = UserFiles();
    const auto start = Clock::now();
    const ProgramRun run = RunProgram(QUILLONCTL, plan.args);
    lasts[batch] = std::chrono::duration<double>(Clock::now() - start).count();
    ++runs;
    ASSERT_EQ(run.exitCode, ExitCodeOf(plan)) << run.err;
    checked += CheckAfter(before, plan, false);
  }

  const auto end = Clock::now() + std::chrono::seconds(seconds) - std::chrono::duration<double>(lasts[0] + lasts[1]);
  while (Clock::now() < end && !HasFailure()) {
    const Plan plan = MakePlan(random() % 3 == 0, random);
    const auto before = UserFiles();
    StartedProgram started(QUILLONCTL, plan.args);
    std::uniform_real_distribution<double> instant(0.0, lasts[plan.batch] * 1.2);
    std::this_thread::sleep_for(std::chrono::duration<double>(instant(random)));
    started.Signal(SIGKILL);
    const ProgramRun run = started.Wait(kGuardSeconds);
    ++runs;
    const bool killed = run.signal == SIGKILL;
    kills += killed;
    if (!killed) {
      EXPECT_EQ(run.exitCode, ExitCodeOf(plan)) << run.err;
    }
    checked += CheckAfter(before, plan, killed);
  }

  // One more of each on the same paths: every new file a killed run left
  // goes, but a killed batch's records, which the batch names.
  std::string named;
  for (const bool batch : {false, true}) {
    const Plan plan = MakePlan(batch, random);
    const auto before = UserFiles();
    const ProgramRun run = RunProgram(QUILLONCTL, plan.args);
    ++runs;
    EXPECT_EQ(run.exitCode, ExitCodeOf(plan)) << run.err;
    checked += CheckAfter(before, plan, false);
    if (batch) named = run.err;
  }
  const std::vector<std::string> left = NewFilesLeft();
  for (const std::string& path : left) {
    ++checked;
    EXPECT_EQ(fs::path(path).filename().string().rfind(".report.jsonl.", 0), 0u) << path << " was left";
    EXPECT_NE(named.find("left its records in \"" + path + "\""), std::string::npos) << path << " is not named";
  }
  std::printf("chaos: %d runs, %d killed, %d files checked, %zu records of killed batches kept and named\n", runs,
              kills, checked, left.size());
  EXPECT_GT(kills, 0);
}

}  // namespace
}  // namespace quillon::test
