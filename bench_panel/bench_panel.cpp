/*
 * Runs actions over a table of kits on background threads while the window keeps its own copy of
 * the rows. The listing thread and the action's thread write into one Shared block under its lock
 * and wake the host; the window answers with Refresh, which copies out the changes and rebuilds
 * the summary. Start picks the targets, opens the report and builds the plan for the batch or
 * watch engine, whose progress returns through ActionView and KitRowView. Start, Refresh and the
 * sort calls use rows_ and busy_ without a lock, so they belong on one thread.
 */
#include "bench_panel/bench_panel.h"

#include <algorithm>
#include <csignal>
#include <map>
#include <set>
#include <utility>
#include <variant>

#include "chip/backup_file.h"
#include "chip/settings_file.h"
#include "link/append_log.h"
#include "link/clock.h"
#include "link/file_names.h"
#include "link/kept_file.h"
#include "link/printable_text.h"
#include "options/make_driver.h"
#include "session/bench.h"
#include "session/exit_codes.h"
#include "session/watch.h"

namespace quillon {
namespace {

// The two literals are joined at compile time, so QUILLON_VERSION has to be defined as a quoted
// string.
constexpr char kTool[] = "quillon " QUILLON_VERSION;

// How the bench knows a kit: its USB path, or (a driver that gives none)
// its serial number and index.
std::string KeyOf(const std::string& usbPath, const std::string& serial, int index) {
  // Without a path, serial "AB12" at index 3 gives "AB12#3". The listing, the targets and the
  // records must all build the key from the same values, or a kit's progress finds no row.
  return usbPath.empty() ? serial + "#" + std::to_string(index) : usbPath;
}

// An action turned down before it started: the text is for the user to act on, and the result
// fails as a usage error.
StepResult Refused(const std::string& what, std::string text) {
  StepResult result;
  result.step = what;
  result.failure = {StepFailureKind::Usage, std::move(text), kExitUsage};
  return result;
}

// Only the last extension of the file's own name counts, in either case: "Run.CSV" is CSV, while
// "run.csv.bak" and a name without a dot become JSON lines.
ReportFormat FormatOf(const std::string& path) {
  const std::string name = BaseNameOf(path);
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  // The character goes through unsigned char because tolower is undefined for negative values,
  // which a plain char may hold for bytes above 0x7F.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "csv" ? ReportFormat::Csv : ReportFormat::JsonLines;
}

// Simulated kits are made afresh for each action: they start from what
// the earlier actions left in their chips, as real kits would.
KitOptions WithSimulatedChips(KitOptions options, const std::map<std::string, RegisterValues>& held) {
  // Works on its own copy of the options. A value that was never read stays as the options had it,
  // so only known registers are overridden.
  for (const auto& [serial, values] : held) {
    SimKitText* kit = nullptr;
    for (SimKitText& named : options.sim.named) {
      if (named.serial == serial) kit = &named;
    }
    // The pointer is taken after emplace_back and used only in this round, since a later
    // emplace_back may move the elements of a vector.
    if (kit == nullptr) kit = &options.sim.named.emplace_back(SimKitText{serial, {}});
    // Only the low seven bits are kept, so 0xC5 becomes 0x45, in the same way as the rows show the
    // register.
    if (values.config) kit->changes.config = static_cast<std::uint8_t>(*values.config & 0x7F);
    if (values.trim) kit->changes.trim = *values.trim;
  }
  return options;
}

// The phases in which a session is still due or under way. ListNow keeps such a row even when its
// kit has left the list, so a new phase of this kind must be added here.
bool Active(KitPhase phase) {
  return phase == KitPhase::Waiting || phase == KitPhase::Reading || phase == KitPhase::Programming ||
         phase == KitPhase::Verifying || phase == KitPhase::BackingUp;
}

}  // namespace

// What the kits' threads, the listing's thread and the window's share.
struct BenchPanel::Shared {
  // Guards every plain field below except host and simulated, which the constructor sets before
  // any thread starts. It is not recursive: code that holds it must not call anything that takes
  // it again.
  std::mutex lock;
  std::map<std::string, BenchRow> rows;  // by key
  std::vector<std::string> order;        // the keys as the driver lists them
  // Asks Refresh for a full copy of the rows instead of single cells. It starts true so that the
  // first Refresh builds the table.
  bool structure = true;                 // rows came or went
  std::set<std::string> changed;         // rows whose cells changed
  std::string listError;                 // the last listing's failure
  bool listed = false;                   // listed at least once

  // The running (or last) action.
  std::string action;                    // "Programming", ...
  // The production loop starts this at 0 and adds one for each kit that arrives; the difference to
  // the number of records is what still runs.
  std::size_t planned = 0;               // kits the action started with
  std::vector<KitRecord> records;        // as the kits finished
  // Pushed under the same hold of the lock as the record, so that entry i of both belongs to the
  // same kit. The order is that of finishing, not that of the targets.
  std::vector<std::string> labels;       // their labels, alike
  bool loop = false;
  bool running = false;
  std::string reportProblem;             // the report could not be written
  // Simulated kits: what each chip holds by serial number, as the records left it.
  bool simulated = false;
  std::map<std::string, RegisterValues> simulatedChips;
  // Set whenever something the summary line is made of has changed, so that Refresh rebuilds the
  // text only then.
  bool summaryDue = true;

  // Ends the running action; Start clears it again. The flag named ending is for the listing
  // thread alone and is never cleared.
  std::atomic<bool> stop{false};
  std::atomic<bool> wakeDue{false};
  std::atomic<bool> ending{false};
  BenchHost* host = nullptr;

  // Under lock: the row at key, or null (a kit pulled out meanwhile).
  BenchRow* Row(const std::string& key) {
    const auto found = rows.find(key);
    return found == rows.end() ? nullptr : &found->second;
  }
  void Changed(const std::string& key) { changed.insert(key); }
  // Tells the window once until it has refreshed.
  void Wake() {
    // Only the caller that turns the flag from false to true reaches the host, so a hundred
    // changes before one Refresh cost one wake. A failed listing gets here with the lock held, so
    // the host's Wake must only signal and not call Refresh itself.
    if (!wakeDue.exchange(true) && host != nullptr) host->Wake();
  }
};

// One kit's row as its session goes.
class BenchPanel::KitRowView final : public SessionView {
 public:
  // The phase given is the action's main one. Single steps may show another for a while, but it
  // decides what the following steps fall back to.
  KitRowView(std::shared_ptr<Shared> shared, std::string key, KitPhase phase)
      : shared_(std::move(shared)), key_(std::move(key)), phase_(phase) {}

  // Works out the phase and the bar's place from the step. Only a programming action has a bar;
  // elsewhere percent is -1, which stands for no bar.
  void StepBegins(const std::string& name, const Step* step) override {
    KitPhase phase = phase_;
    int percent = -1;
    if (step != nullptr && std::holds_alternative<VerifyStep>(*step)) phase = KitPhase::Verifying;
    if (name == "backup") phase = KitPhase::BackingUp;
    if (phase_ == KitPhase::Programming) {
      percent = name == "open" ? 0 : name == "read" ? 10 : name == "backup" ? 30 : 40;
    }
    Update([&](BenchRow& row) {
      row.phase = phase;
      row.reason.clear();
      // The larger value wins so that the bar never steps back within the programming phase: a row
      // already at 60 stays there when a step worth 40 begins.
      row.percent = phase == KitPhase::Programming ? std::max(percent, row.percent) : -1;
    });
  }
  void StepDone(const StepResult& report, const Step* step) override {
    (void)step;
    // A failed step or one that read no configuration says nothing new about the chip, so the row
    // keeps its earlier values.
    if (report.Failed() || !report.config) return;
    // What the chip holds, as soon as it has been read.
    Update([&](BenchRow& row) {
      const ConfigRegister config = ConfigRegister::Decode(report.config->byte);
      row.part = std::string(NameOf(config.part));
      row.config = report.config->byte & 0x7F;
      // A missing trim leaves the earlier one in place, except for a ZT7410, whose trim is
      // cleared. The clearing comes last so that it also beats a trim in this very report.
      if (report.trim) row.trim = report.trim;
      if (config.part == ChipPart::ZT7410) row.trim.reset();
    });
  }
  bool WantsOperations() const override { return phase_ == KitPhase::Programming; }
  void Operation(const OperationNote&, long) override {
    // A program step's operations: the bar moves on with each, towards the
    // end it reaches when the kit is done.
    Update([&](BenchRow& row) {
      // From 40 the notes give 50, 60, 70, 80, 90 and then 95. The cap keeps the bar short of full
      // until Conclude takes it away, however many operations there are.
      if (row.phase == KitPhase::Programming) row.percent = std::min(95, row.percent + 10);
    });
  }

 private:
  // The one way a session touches its row. The change runs under the shared lock, so it must be
  // short and must not take that lock again; the wake follows after the release, so that the
  // window can refresh at once.
  template <typename Change>
  void Update(Change change) {
    {
      const std::lock_guard<std::mutex> hold(shared_->lock);
      BenchRow* row = shared_->Row(key_);
      // The row is looked up anew each time instead of being kept as a pointer, because the
      // listing may have erased it meanwhile. A kit without a row is passed over without a wake.
      if (row == nullptr) return;
      change(*row);
      shared_->Changed(key_);
    }
    shared_->Wake();
  }

  // Shared ownership keeps the block alive for as long as a view may still write to it.
  std::shared_ptr<Shared> shared_;
  std::string key_;
  KitPhase phase_;
};

// What the bench engine tells of the kits: each row as its session goes,
// each record as its kit finishes (into the rows, the summary and the report).
class BenchPanel::ActionView final : public WatchView {
 public:
  ActionView(std::shared_ptr<Shared> shared, KitPhase phase, ReportWriter& report,
             const std::vector<BatchTarget>& targets)
      : shared_(std::move(shared)), phase_(phase), report_(report) {
    // The views are added in the order of the targets, so that a slot number is the place of a
    // target's view and label.
    for (const BatchTarget& target : targets) Add(target);
  }

  void Arrived(std::size_t slot, const BatchTarget& target) override {
    (void)slot;
    // The view must exist before the engine asks for KitView with this slot. Add appends, so
    // arrivals have to come in slot order.
    Add(target);
    const std::string key = KeyOf(target.usbPath, target.listedSerial, target.index);
    {
      const std::lock_guard<std::mutex> hold(shared_->lock);
      BenchRow* row = shared_->Row(key);
      if (row == nullptr) {
        // Plugged in since the table's last listing: its row comes now.
        row = &shared_->rows[key];
        row->key = key;
        row->index = target.index;
        row->serial = target.listedSerial;
        row->usbPath = target.usbPath;
        shared_->order.push_back(key);
        shared_->structure = true;
      }
      // A kit plugged in again may still show the result of its last visit, so phase, reason and
      // bar start over. The part and register values stay until they are read again.
      row->phase = KitPhase::Waiting;
      row->reason.clear();
      row->percent = -1;
      shared_->Changed(key);
      ++shared_->planned;
      shared_->summaryDue = true;
    }
    shared_->Wake();
  }
  SessionView& KitView(std::size_t slot) override {
    const std::lock_guard<std::mutex> hold(lock_);
    // The views are held by pointer, so the reference stays good when a later arrival makes the
    // vector grow. An unknown slot throws instead of reading past the end.
    return *views_.at(slot);
  }
  void Done(std::size_t slot, const KitRecord& record) override {
    // Recorded before the shared lock is taken, so that the time this takes does not hold up
    // Refresh or the other kits' rows.
    report_.Record(record);
    const std::string key = KeyOf(record.usbPath, record.serial, record.index);
    {
      const std::lock_guard<std::mutex> hold(shared_->lock);
      if (BenchRow* row = shared_->Row(key)) {
        Conclude(*row, record);
        shared_->Changed(key);
      }
      // The record counts even when the row is gone, so the summary and SaveReport still include a
      // kit that was pulled out.
      shared_->records.push_back(record);
      // Keeps the chip's last known registers by serial number, for Start to hand to the next
      // action's simulated kits.
      if (shared_->simulated && record.now.config) shared_->simulatedChips[record.serial] = record.now;
      {
        // The view's lock is taken inside the shared one. No code here takes them the other way
        // round, and that must stay so or two threads could block each other.
        const std::lock_guard<std::mutex> labels(lock_);
        shared_->labels.push_back(labels_.at(slot));
      }
      if (report_.Failed()) shared_->reportProblem = report_.Error();
      shared_->summaryDue = true;
    }
    shared_->Wake();
  }

 private:
  void Add(const BatchTarget& target) {
    const std::lock_guard<std::mutex> hold(lock_);
    views_.push_back(std::make_unique<KitRowView>(shared_, KeyOf(target.usbPath, target.listedSerial, target.index),
                                                  phase_));
    labels_.push_back(target.label);
  }

  // The row as the kit's record leaves it.
  void Conclude(BenchRow& row, const KitRecord& record) const {
    // Turns the record into the row's last phase, which is never an active one, so the listing may
    // drop the row once the kit is gone.
    row.percent = -1;
    if (!record.part.empty()) row.part = record.part;
    if (record.now.config) row.config = *record.now.config & 0x7F;
    // The part was updated just above, so a ZT7410 takes over the record's trim even when it is
    // empty, while another part keeps its earlier trim if the record has none.
    if (record.now.trim || row.part == "ZT7410") row.trim = record.now.trim;
    row.backup = record.backup;
    row.reason.clear();
    if (record.exitCode == kExitDone) {
      if (phase_ == KitPhase::BackingUp) {
        row.phase = KitPhase::BackedUp;
        row.reason = Outside(record.backup);
      } else {
        // Success without a confirmed verify shows as Read, so Verified appears only when the
        // record says so.
        row.phase = record.verified == true ? KitPhase::Verified : KitPhase::Read;
      }
      return;
    }
    row.reason = FirstLine(record.error);
    if (record.exitCode == kExitVerifyFailed) {
      row.phase = KitPhase::Differs;
    } else if (record.exitCode > 128) {
      // Exit codes above 128 mean ended by a signal, by the shell's convention: SIGINT is 2, so
      // 130. Stop reports itself as SIGINT and lands here too.
      row.phase = KitPhase::Stopped;
    } else {
      row.phase = KitPhase::Failed;
      // Puts the step in front of the error's first line, so that a failed backup reads "backup: "
      // and then the reason.
      if (!record.failedStep.empty()) row.reason = record.failedStep + ": " + row.reason;
    }
  }

  std::shared_ptr<Shared> shared_;
  KitPhase phase_;
  ReportWriter& report_;
  std::mutex lock_;  // the production loop adds kits as they come
  std::vector<std::unique_ptr<KitRowView>> views_;
  std::vector<std::string> labels_;
};

BenchPanel::BenchPanel(BenchSetup setup, BenchHost& host)
    : setup_(std::move(setup)), host_(host), shared_(std::make_shared<Shared>()) {
  // Only a pointer to the host is kept, so the host has to outlive the panel.
  shared_->host = &host_;
  shared_->simulated = setup_.kit.driver == "sim";
}

BenchPanel::~BenchPanel() {
  // Both flags are raised before either join, so that the two threads wind down side by side. The
  // joins are needed because both threads use this object, and destroying a joinable std::thread
  // ends the program.
  shared_->ending.store(true);
  shared_->stop.store(true);
  if (lister_.joinable()) lister_.join();
  if (action_.joinable()) action_.join();
}

void BenchPanel::StartListing() {
  // The thread stays joinable until the destructor, so a second call does nothing.
  if (lister_.joinable()) return;
  std::shared_ptr<Shared> shared = shared_;
  lister_ = std::thread([this, shared] {
    while (!shared->ending.load()) {
      // Lists first and sleeps afterwards, so the first kits appear without waiting for a poll.
      // With pollMs at 1000 the pause is 50 naps of 20 ms, each followed by a look at the ending
      // flag.
      ListNow();
      // Asleep in short steps, so that closing the window never waits long.
      for (int waited = 0; waited < setup_.pollMs && !shared->ending.load(); waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  });
}

void BenchPanel::ListNow() {
  // Listing never waits: a manual clock is enough; its own driver, untraced.
  const std::lock_guard<std::mutex> listing(listLock_);
  // The driver is made on first use and kept for later listings. After a failure it is still null,
  // so the next listing tries again. The listing lock keeps the polling thread and a direct call
  // from using it at once.
  if (listDriver_.driver == nullptr) {
    KitOptions options = setup_.kit;
    options.tracePath.clear();
    listDriver_ = MakeDriver(options, listClock_);
  }
  KitList list;
  if (listDriver_.driver == nullptr) {
    list.available = false;
    list.error = listDriver_.error;
  } else {
    list = listDriver_.driver->ListKits();
  }
  {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->listed = true;
    if (shared_->listError != list.error) shared_->summaryDue = true;
    // Only the error is updated when the kits cannot be listed: the known rows stay, since a
    // failed listing does not show that the kits are gone.
    shared_->listError = list.available ? std::string() : list.error;
    if (!list.available) {
      shared_->Wake();
      return;
    }
    std::map<std::string, int> serials;
    // Counted over the whole list first, because a row can only tell that its serial is shared
    // once all the kits are known.
    for (const KitEntry& kit : list.kits) ++serials[kit.serial];
    std::vector<std::string> order;
    for (const KitEntry& kit : list.kits) {
      const std::string key = KeyOf(kit.usbPath, kit.serial, kit.index);
      order.push_back(key);
      // The index operator creates an empty row for a new kit, and its empty key is what marks it
      // as new below. The copy keeps the phase and register values, so a listing changes only what
      // it knows.
      BenchRow& row = shared_->rows[key];
      BenchRow listed = row;
      listed.key = key;
      listed.index = kit.index;
      listed.serial = kit.serial;
      listed.usbPath = kit.usbPath;
      listed.sharedSerial = serials[kit.serial] > 1;
      listed.inUse = !kit.reachable && kit.reason == OpenFailureReason::InUse;
      const bool differs = listed.index != row.index || listed.serial != row.serial || listed.usbPath != row.usbPath ||
                           listed.sharedSerial != row.sharedSerial || listed.inUse != row.inUse || row.key.empty();
      if (differs) {
        row = std::move(listed);
        shared_->Changed(key);
      }
    }
    // A kit pulled out goes, unless its action still runs (its session
    // ends by itself and its record says how).
    std::set<std::string> present(order.begin(), order.end());
    for (auto it = shared_->rows.begin(); it != shared_->rows.end();) {
      if (present.count(it->first) == 0 && !Active(it->second.phase)) {
        it = shared_->rows.erase(it);
      } else {
        // A kit still in action goes behind the listed ones: if A is pulled out of A, B while
        // being programmed, the order becomes B, A. The first listing after its action ends
        // removes it.
        if (present.count(it->first) == 0) order.push_back(it->first);
        ++it;
      }
    }
    // An added or removed row shows up as a different order, and that asks Refresh for a full
    // rebuild; changed cells alone do not.
    if (order != shared_->order) {
      shared_->order = std::move(order);
      shared_->structure = true;
      shared_->summaryDue = true;
    }
  }
  shared_->Wake();
}

StepResult BenchPanel::ReadAll(const std::vector<std::string>& keys) {
  // No steps are given: reading is what is left when a session has nothing further to do. Here and
  // in the other actions an empty list of keys means every kit in the table.
  return Start("read all", keys, {}, KitPhase::Reading, {}, false);
}

StepResult BenchPanel::ProgramAll(const std::vector<std::string>& keys, const ProgramChoice& choice) {
  // The fields are passed on just as chosen; combining them with what each chip holds is left to
  // the session.
  ProgramStep program;
  program.counter = choice.counter;
  program.mode = choice.mode;
  program.power = choice.power;
  program.trip = choice.trip;
  return Start("program all", keys, {program}, KitPhase::Programming, {}, false);
}

namespace {

// The settings file, read and checked whole before any kit is touched.
std::optional<ChipSettings> LoadChecked(const std::string& path, const std::string& what, StepResult& refusal) {
  if (path.empty()) {
    refusal = Refused(what, what + " needs a settings file: choose one (Browse...) and try again");
    return std::nullopt;
  }
  // Loading once up front means that a bad file refuses the whole action, instead of failing on
  // one kit after another.
  SettingsParse parsed = LoadSettingsFile(path);
  if (!parsed.settings) {
    refusal = Refused(what, parsed.error);
    // The failure kind changes to SettingsFile, while the exit code remains that of a usage error.
    refusal.failure.kind = StepFailureKind::SettingsFile;
  }
  return parsed.settings;
}

}  // namespace

StepResult BenchPanel::ProgramAllFrom(const std::vector<std::string>& keys, const std::string& settingsPath) {
  StepResult refusal;
  const std::optional<ChipSettings> settings = LoadChecked(settingsPath, "program all", refusal);
  if (!settings) return refusal;
  ProgramStep program;
  program.fromPath = settingsPath;
  program.from = settings;
  return Start("program all", keys, {program}, KitPhase::Programming, {}, false);
}

StepResult BenchPanel::VerifyAll(const std::vector<std::string>& keys, const std::string& settingsPath) {
  StepResult refusal;
  const std::optional<ChipSettings> settings = LoadChecked(settingsPath, "verify all", refusal);
  if (!settings) return refusal;
  VerifyStep verify;
  verify.fromPath = settingsPath;
  verify.from = settings;
  return Start("verify all", keys, {verify}, KitPhase::Verifying, {}, false);
}

StepResult BenchPanel::BackUpAll(const std::vector<std::string>& keys, const std::string& folder) {
  if (folder.empty()) return Refused("back up", "back up needs a folder: choose one and try again");
  if (const std::string problem = BackupFolderProblem(folder); !problem.empty()) {
    return Refused("back up", problem + ": choose another folder");
  }
  // The folder is what makes this a backup: Start replaces the sessions' steps by its own backup
  // work when one is given.
  return Start("back up", keys, {}, KitPhase::BackingUp, folder, false);
}

StepResult BenchPanel::ProgramEachPlugged(const std::string& settingsPath) {
  StepResult refusal;
  const std::optional<ChipSettings> settings =
      LoadChecked(settingsPath, "program each kit as it is plugged in", refusal);
  if (!settings) return refusal;
  ProgramStep program;
  program.fromPath = settingsPath;
  program.from = settings;
  // No keys are passed, because the kits are not known yet: the watch engine reports each one
  // through Arrived.
  return Start("program each kit as it is plugged in", {}, {program}, KitPhase::Programming, {}, true);
}

// Only raises the flag and returns at once. The action ends when its next check or wait sees it,
// and the panel stays busy until a Refresh finds it ended.
void BenchPanel::Stop() { shared_->stop.store(true); }

// Everything that can be refused is checked before the shared state is touched, so a refusal
// leaves the last action's records and summary as they were.
StepResult BenchPanel::Start(const std::string& what, const std::vector<std::string>& keys, std::vector<Step> steps,
                             KitPhase phase, const std::string& backupDir, bool loop) {
  if (busy_) return Refused(what, "another action is running: wait for it to end, or press Stop");
  // Refresh clears busy_ only after the thread has marked itself as no longer running, so this
  // join waits for little more than its last wake.
  if (action_.joinable()) action_.join();  // ended: only its thread is left

  // The kits asked for, as the table shows them now.
  std::vector<BatchTarget> targets;
  if (!loop) {
    std::map<std::string, int> serials;
    for (const BenchRow& row : rows_) ++serials[row.serial];
    // Goes through the window's copy in its sorted order, so the kits are handed over in the order
    // the user sees.
    for (const BenchRow& row : rows_) {
      if (!keys.empty() && std::find(keys.begin(), keys.end(), row.key) == keys.end()) continue;
      const bool unique = !row.serial.empty() && serials[row.serial] == 1;
      BatchTarget target{row.index, unique ? row.serial : std::string(), row.serial, row.usbPath, {}};
      // Two kits with serial AB12 at indexes 0 and 1 become "AB12#0" and "AB12#1". Serials are
      // counted over the whole table, so a selected kit carries its index even when its twin is
      // not selected.
      target.label = unique ? Outside(row.serial) : Outside(row.serial) + "#" + std::to_string(row.index);
      targets.push_back(std::move(target));
    }
    if (targets.empty()) {
      return Refused(what, keys.empty() ? "there is no kit to " + what.substr(0, what.find(' ')) +
                                              ": plug one in and wait for it to be listed"
                                        : "the kits selected are no longer there: select others");
    }
  }

  // The report: a kept file for an action, a log for the production loop.
  std::unique_ptr<KeptFile> reportFile;
  // The file and the log are declared before the writer that points into them, so that on a
  // refusal the writer is destroyed first.
  std::unique_ptr<AppendLog> reportLog;
  std::unique_ptr<ReportWriter> report;
  const ReportFormat format = FormatOf(setup_.reportPath);
  if (setup_.reportPath.empty()) {
    report = std::make_unique<ReportWriter>(nullptr, format);
  } else if (loop) {
    std::string error;
    reportLog = AppendLog::Open(setup_.reportPath, error);
    if (!reportLog) return Refused(what, "--report: " + error + ": choose another file");
    // A plain pointer is enough for the two callbacks: the log's owner moves into the action's
    // thread later, but the log itself stays at the same address.
    AppendLog* log = reportLog.get();
    report = std::make_unique<ReportWriter>(
        ReportWriter::Appender{[log](const std::string& lines) { return log->Append(lines); },
                               [log] { return log->Error(); }},
        format, log->WasEmpty());
  } else {
    std::string error;
    reportFile = KeptFile::Create(setup_.reportPath, error, KeptFile::Leftovers::Keep);
    if (!reportFile) return Refused(what, "--report: " + error + ": choose another file");
    report = std::make_unique<ReportWriter>(reportFile.get(), format);
  }
  if (!report->Begin()) return Refused(what, "--report: " + report->Error() + ": choose another file");

  auto plan = std::make_shared<BatchPlan>();
  plan->steps = std::move(steps);
  plan->noWait = setup_.noWait;
  plan->tool = kTool;
  plan->byUsbPath = true;  // kits come and go between the listing and the open
  KitOptions options = setup_.kit;
  if (shared_->simulated) {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    // The simulated chips are taken as they are at the start; what this action's kits write comes
    // back through Done for the next one.
    options = WithSimulatedChips(options, shared_->simulatedChips);
  }
  // Captures the options by value, so the sessions do not depend on the panel's setup. With
  // tracing on, each target gets a path of its own, so that kits running at once do not write into
  // one trace.
  plan->makeDriver = [options](Clock& clock, const BatchTarget& target) {
    if (options.tracePath.empty()) return MakeDriver(options, clock);
    KitOptions traced = options;
    traced.tracePath = KitTracePath(options.tracePath, target);
    return MakeDriver(traced, clock);
  };
  std::shared_ptr<Shared> shared = shared_;
  const auto stopped = [shared] {
    // An empty request means go on. The same check serves the engine between steps and the wait
    // below.
    if (!shared->stop.load()) return StopRequest{};
    return StopRequest{ExitCodeOfSignal(SIGINT), "Stop pressed"};
  };
  plan->control.check = stopped;
  plan->control.wait = [shared, stopped](int milliseconds) {
    for (int waited = 0; waited < milliseconds && !shared->stop.load(); waited += 20) {
      // A wait of 50 ms is slept as 20, 20 and 10, so a stop is noticed within about 20 ms and the
      // total is not rounded up.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20, milliseconds - waited)));
    }
    return stopped();
  };
  if (!backupDir.empty()) {
    // A backup and nothing else: the chip's settings saved, nothing written.
    plan->work = [backupDir](KitSession& session, const BatchTarget& target) {
      StepResult backup = session.Runner().Backup(backupDir, target.listedSerial);
      KitRecord& record = session.Record();
      if (backup.Failed()) {
        // The failure is copied into the record by hand, since this work runs in place of the
        // plan's steps; Conclude builds the row's phase and reason from these fields.
        record.failedStep = "backup";
        record.exitCode = ExitCodeOf(backup.failure);
        record.error = backup.failure.text;
      } else {
        record.backup = backup.savedTo;
      }
    };
  }

  {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    // Cleared before the thread starts, so a Stop pressed after the last action ended does not end
    // this one.
    shared_->stop.store(false);
    shared_->action = what;
    shared_->planned = targets.size();
    shared_->records.clear();
    shared_->labels.clear();
    shared_->loop = loop;
    shared_->running = true;
    shared_->reportProblem.clear();
    shared_->summaryDue = true;
    for (const BatchTarget& target : targets) {
      const std::string key = KeyOf(target.usbPath, target.listedSerial, target.index);
      if (BenchRow* row = shared_->Row(key)) {
        row->phase = KitPhase::Waiting;
        row->reason.clear();
        row->percent = -1;
        shared_->Changed(key);
      }
    }
  }
  // Set here without waiting for a Refresh, so that a second Start right after this one is
  // refused.
  busy_ = true;
  looping_ = loop;

  const int pollMs = setup_.pollMs;
  // The thread takes over the report's file, log and writer, so they live until the last record is
  // in. It also uses this object, which is why the destructor joins it.
  action_ = std::thread([this, shared, plan, phase, loop, pollMs, targets = std::move(targets),
                         reportFile = std::move(reportFile), reportLog = std::move(reportLog),
                         report = std::move(report)]() mutable {
    ActionView view(shared, phase, *report, targets);
    if (loop) {
      ManualClock listingClock;
      KitOptions listing = setup_.kit;
      listing.tracePath.clear();
      // The loop lists through a driver and clock of its own on this thread, apart from those
      // ListNow uses under its lock.
      MadeDriver lister = MakeDriver(listing, listingClock);
      WatchPlan watch;
      watch.pollMs = pollMs;
      // If the driver could not be made, each poll returns an unavailable list with the reason, so
      // the watch engine gets an error and not an empty bench.
      watch.listKits = [&lister] { return lister.driver ? lister.driver->ListKits() : KitList{false, lister.error, {}}; };
      RunWatch(*plan, watch, view);
    } else {
      RunBatch(targets, *plan, view);
    }
    std::string problem;
    // Finished before running is cleared, so once the window sees the action end, any problem with
    // the report is already known.
    if (!report->Finish()) problem = report->Error();
    {
      const std::lock_guard<std::mutex> hold(shared->lock);
      if (!problem.empty()) shared->reportProblem = problem;
      shared->running = false;
      shared->summaryDue = true;
    }
    shared->Wake();
  });
  // Success here only means that the action began; how the kits fared arrives through Refresh.
  StepResult started;
  started.step = what;
  return started;
}

StepResult BenchPanel::SaveReport(const std::string& path) {
  std::vector<KitRecord> records;
  {
    const std::lock_guard<std::mutex> hold(shared_->lock);
    // Copied under the lock, then formatted and written without it, so a slow disk does not hold
    // up the kits. During an action the file holds the kits finished so far.
    records = shared_->records;
  }
  if (records.empty()) return Refused("save report", "there is nothing to report yet: run an action first");
  if (path.empty()) return Refused("save report", "save report needs a file name: choose one and try again");
  const ReportFormat format = FormatOf(path);
  std::string text = format == ReportFormat::Csv ? CsvHeader() : std::string();
  for (const KitRecord& record : records) {
    text += format == ReportFormat::Csv ? FormatCsvLine(record) : FormatJsonLine(record);
  }
  std::string error;
  if (!WriteKeptFile(path, text, error)) return Refused("save report", error + ": choose another file");
  StepResult saved;
  saved.step = "save report";
  saved.savedTo = path;
  return saved;
}

bool BenchPanel::HasRecords() const {
  const std::lock_guard<std::mutex> hold(shared_->lock);
  return !shared_->records.empty();
}

BenchChanges BenchPanel::Refresh() {
  BenchChanges changes;
  // Cleared before the rows are read: a change that comes later then causes a new wake. Cleared
  // afterwards, a wake that came in between would be lost and its change would wait for the next
  // one.
  shared_->wakeDue.store(false);
  const std::lock_guard<std::mutex> hold(shared_->lock);
  if (shared_->structure) {
    shared_->structure = false;
    // The full copy below already contains these changes.
    shared_->changed.clear();
    rows_.clear();
    for (const std::string& key : shared_->order) {
      if (const BenchRow* row = shared_->Row(key)) rows_.push_back(*row);
    }
    Sort();
    changes.rows = true;
  } else {
    // Replaces single rows where they stand, without sorting again, so rows do not jump about
    // while a batch runs. They are put in order at the next rebuild or SortBy.
    for (const std::string& key : shared_->changed) {
      const BenchRow* row = shared_->Row(key);
      if (row == nullptr) continue;
      for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].key != key) continue;
        rows_[i] = *row;
        changes.changed.push_back(i);
      }
    }
    shared_->changed.clear();
  }
  const bool busy = shared_->running;
  if (shared_->summaryDue || busy != busy_) {
    shared_->summaryDue = false;
    busy_ = busy;
    looping_ = busy && shared_->loop;
    std::string summary;
    if (shared_->action.empty()) {
      if (!shared_->listError.empty()) {
        summary = "The kits cannot be listed: " + ShownLine(shared_->listError) +
                  "; check that the driver is installed, or start with another driver (--driver)";
      } else if (shared_->listed) {
        summary = rows_.empty() ? "No kit: plug one in, or start with another driver (--driver)"
                                : std::to_string(rows_.size()) + (rows_.size() == 1 ? " kit" : " kits");
      }
    } else if (shared_->loop) {
      summary = "Programmed as plugged in: " +
                (shared_->records.empty() ? std::string("no kit yet")
                                          : ShownLine(SummaryLine(shared_->records, {})));
      if (busy) {
        // Each arrival is counted before its record, so the subtraction does not go below zero: 5
        // arrived and 3 recorded gives "2 running".
        const std::size_t running = shared_->planned - shared_->records.size();
        if (running > 0) summary += "; " + std::to_string(running) + " running";
        summary += "; waiting for the next kit (Stop ends the loop)";
      }
    } else if (busy) {
      summary = shared_->action + ": " + std::to_string(shared_->records.size()) + " of " +
                std::to_string(shared_->planned) + " kits done";
      // Turns "program all: 3 of 8 kits done" into "Program all: 3 of 8 kits done".
      summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    } else {
      std::vector<BatchTarget> targets;
      // The summary needs only the labels here, so these targets carry nothing else and must not
      // be used to open a kit.
      for (const std::string& label : shared_->labels) targets.push_back(BatchTarget{0, {}, {}, {}, label});
      summary = ShownLine(SummaryLine(shared_->records, targets));
    }
    if (!shared_->reportProblem.empty()) summary += "; the report: " + ShownLine(shared_->reportProblem);
    if (summary != summary_) changes.summary = true;
    summary_ = std::move(summary);
    changes.summary = true;
  }
  return changes;
}

void BenchPanel::SortBy(int column) {
  if (column < 0 || column >= kColumnCount) return;
  // Choosing the same column again turns the order round; a new column starts ascending.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  Sort();
}

void BenchPanel::Sort() {
  const int column = sortColumn_;
  const bool ascending = ascending_;
  std::stable_sort(rows_.begin(), rows_.end(), [column, ascending](const BenchRow& a, const BenchRow& b) {
    // Descending swaps the arguments instead of negating the result: a negated comparison would
    // call equal rows less than each other, which std::stable_sort does not allow. Equal rows keep
    // the order they had.
    return ascending ? RowLess(a, b, column) : RowLess(b, a, column);
  });
}

std::string BenchSetupProblem(const BenchSetup& setup) {
  ManualClock clock;
  KitOptions listing = setup.kit;
  listing.tracePath.clear();
  // Makes a driver only to see whether it can be made, and drops it at once. An empty answer means
  // the setup can be used; otherwise the first problem found is returned.
  if (const MadeDriver made = MakeDriver(listing, clock); made.driver == nullptr) return made.error;
  // Each kit's trace goes beside the one named, the report where it is
  // named: both folders must take a file.
  for (const auto& [option, path] : {std::pair{"--trace", setup.kit.tracePath}, std::pair{"--report", setup.reportPath}}) {
    if (path.empty()) continue;
    std::string error;
    // The file object is dropped straight away: creating it is the test, and the action opens its
    // own later.
    if (KeptFile::Create(path, error) == nullptr) return std::string(option) + ": " + error;
  }
  return {};
}

std::string ShownFailure(const StepResult& result) { return ShownText(result.failure.text); }

}  // namespace quillon
