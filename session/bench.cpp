#include "session/bench.h"

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <thread>

#include "chip/backup_file.h"
#include "link/file_names.h"
#include "link/printable_text.h"
#include "session/exit_codes.h"

namespace quillon {
namespace {

// A retry waits this long first: time for a kit to settle on the bus again.
constexpr int kRetryPauseMs = 1000;

void Fail(KitRecord& record, const std::string& step, int exitCode, const std::string& error) {
  record.failedStep = step;
  record.exitCode = exitCode;
  record.error = error;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#if defined(_WIN32)
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The kit's attempts on its own driver: open, the work, close; again
// while it could not be reached and retries are left.
void Attempts(Driver& driver, Clock& clock, const BatchTarget& target, const BatchPlan& plan, std::size_t slot,
              BenchView& view, KitRecord& record) {
  SessionSettings settings;
  settings.dryRun = plan.dryRun;
  settings.readFirst = true;
  settings.realWait = !plan.noWait;
  settings.backupDir = plan.backupDir;
  settings.backupSerial = target.listedSerial;
  KitSelector selector;
  if (plan.byUsbPath && !target.usbPath.empty()) {
    selector.usbPath = target.usbPath;
  } else {
    selector.index = target.index;
    selector.serial = target.serial;
    selector.serialUnique = true;  // the listing has made sure
  }
  for (int attempt = 1;; ++attempt) {
    record.attempts = attempt;
    KitSession session(driver, clock, settings, plan.control, view.KitView(slot), std::move(record));
    if (!session.Open(selector).Failed()) {
      if (plan.work) {
        plan.work(session, target);
      } else {
        for (const Step& step : plan.steps) {
          if (session.Run(step).Failed()) break;
        }
      }
    }
    session.Close();
    record = std::move(session.Record());
    const bool again = record.exitCode == kExitLinkFailed && attempt <= plan.retry;
    // The device goes back to the driver, to be opened afresh.
    if (again) session.ReleaseDevice();
    if (!again) return;
    const std::string why = FirstLine(record.error);
    if (const StopRequest stop = plan.control.check()) {
      Fail(record, record.failedStep, stop.exitCode, stop.Before("retry"));
      return;
    }
    view.Retry(slot, attempt, plan.retry, record.failedStep, why);
    clock.SleepMs(kRetryPauseMs);
    // What the failed attempt wrote and read back is not this one's.
    record.programmed = {};
    record.readBack = {};
    record.verified.reset();
    Fail(record, "", kExitDone, "");
  }
}

}  // namespace

void RunKit(std::size_t slot, const BatchTarget& target, const BatchPlan& plan, BenchView& view,
            KitRecord& record) {
  const auto start = std::chrono::steady_clock::now();
  record.index = target.index;
  record.serial = target.listedSerial;
  record.usbPath = target.usbPath;
  record.time = UtcNow();
  record.version = plan.tool;
  record.dryRun = plan.dryRun;
  std::unique_ptr<Clock> clock;
  if (plan.noWait) {
    clock = std::make_unique<ManualClock>();
  } else {
    clock = std::make_unique<SteadyClock>();
  }
  // The driver outlives the kit's record being done, so whoever takes the
  // record may still look at the board (a simulated kit's counts).
  MadeDriver driver;
  if (const StopRequest stop = plan.control.check()) {
    Fail(record, "open", stop.exitCode, stop.Before("open"));
  } else {
    driver = plan.makeDriver(*clock, target);
    if (driver.driver == nullptr) {
      Fail(record, "open", driver.badTrace ? kExitUsage : kExitLinkFailed, driver.error);
    } else {
      Attempts(*driver.driver, *clock, target, plan, slot, view, record);
    }
  }
  record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  view.Done(slot, record);
}

namespace {

int Rank(int exitCode) {
  switch (exitCode) {
    case kExitDone: return 0;
    case kExitNoInternalCap: return 1;
    case kExitVerifyFailed: return 2;
    case kExitLinkFailed: return 3;
    case kExitUsage: return 5;
    default: return 4;  // stopped (a signal, standard output)
  }
}

// "part=ZT7410C counter=1K mode=monostable power=low trip=low trim=0": short
// enough for a line of the view (the records have the bytes).
std::string Values(const KitRecord& record) {
  if (!record.now.config) return {};
  const ConfigRegister config = ConfigRegister::Decode(static_cast<std::uint8_t>(*record.now.config));
  std::string text = "part=" + std::string(NameOf(config.part)) + " counter=" + std::string(NameOf(config.counter)) +
                     " mode=" + std::string(NameOf(config.mode)) + " power=" + std::string(NameOf(config.power)) +
                     " trip=" + std::string(NameOf(config.trip));
  if (record.now.trim) text += " trim=" + std::to_string(*record.now.trim);
  return text;
}

}  // namespace

std::string FinalState(const KitRecord& record) {
  if (record.exitCode == kExitVerifyFailed) return "differs: " + FirstLine(record.error);
  if (record.exitCode != kExitDone) {
    return "failed (" + (record.failedStep.empty() ? std::string("stop") : record.failedStep) +
           "): " + FirstLine(record.error);
  }
  std::string state = record.verified == true ? "done, verified" : "done";
  if (record.dryRun) state += " (--dry-run: nothing written)";
  const std::string values = Values(record);
  return values.empty() ? state : state + ": " + values;
}

std::string KitTracePath(const std::string& path, const BatchTarget& target) {
  const std::string name = BaseNameOf(path);
  // The serial number goes before the extension; a name that is all
  // extension (".vcd") keeps it whole.
  const std::size_t dot = name.rfind('.');
  const std::size_t cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
  std::string kit = "-" + FileNamePartOf(target.listedSerial);
  if (target.serial.empty()) kit += "-" + std::to_string(target.index);  // shared, or none
  return FolderOf(path) + name.substr(0, cut) + kit + name.substr(cut);
}

std::vector<BatchTarget> TargetsOf(const KitList& list) {
  std::map<std::string, int> seen;
  for (const KitEntry& kit : list.kits) ++seen[kit.serial];
  std::vector<BatchTarget> targets;
  for (const KitEntry& kit : list.kits) {
    const bool unique = !kit.serial.empty() && seen[kit.serial] == 1;
    BatchTarget target{kit.index, unique ? kit.serial : std::string(), kit.serial, kit.usbPath, {}};
    target.label = unique ? Outside(kit.serial) : Outside(kit.serial) + "#" + std::to_string(kit.index);
    targets.push_back(std::move(target));
  }
  return targets;
}

std::vector<KitRecord> RunBatch(const std::vector<BatchTarget>& targets, const BatchPlan& plan, BenchView& view) {
  std::vector<KitRecord> records(targets.size());
  std::vector<std::thread> threads;
  threads.reserve(targets.size());
  for (std::size_t slot = 0; slot < targets.size(); ++slot) {
    threads.emplace_back(RunKit, slot, std::cref(targets[slot]), std::cref(plan), std::ref(view),
                         std::ref(records[slot]));
  }
  for (std::thread& thread : threads) thread.join();
  return records;
}

int WorstExitCode(const std::vector<KitRecord>& records) {
  int worst = kExitDone;
  for (const KitRecord& record : records) {
    if (Rank(record.exitCode) > Rank(worst)) worst = record.exitCode;
  }
  return worst;
}

std::string SummaryLine(const std::vector<KitRecord>& records, const std::vector<BatchTarget>& targets) {
  int verified = 0, done = 0, differ = 0, failed = 0;
  std::string not_;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const KitRecord& record = records[i];
    if (record.exitCode == kExitDone) {
      ++(record.verified == true ? verified : done);
      continue;
    }
    ++(record.exitCode == kExitVerifyFailed ? differ : failed);
    not_ += (not_.empty() ? "" : ", ") + (i < targets.size() ? targets[i].label : Outside(record.serial));
  }
  std::string line = std::to_string(records.size()) + (records.size() == 1 ? " kit" : " kits") + ":";
  std::string counts;
  auto add = [&counts](int count, const char* what) {
    if (count > 0) counts += (counts.empty() ? " " : ", ") + std::to_string(count) + " " + what;
  };
  add(verified, "verified");
  add(done, "done");
  add(differ, differ == 1 ? "differs" : "differ");
  add(failed, "failed");
  line += counts;
  if (!not_.empty()) line += std::string("; not ") + (verified > 0 || differ > 0 ? "verified" : "done") + ": " + not_;
  return line;
}

}  // namespace quillon
