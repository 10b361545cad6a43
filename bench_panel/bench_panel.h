#pragma once
// The bench window's logic, once for every window: the table of kits the
// driver lists (polled, so kits plugged in and pulled out come and go),
// the actions on all kits or the selected ones, the production loop, the
// summary and the report. Neither Qt nor Windows: a window implements
// BenchHost and calls in from its own thread:
//
//   BenchPanel bench(setup, window);
//   bench.StartListing();                  // once the window shows: lists now, then about once a second
//   bench.ReadAll(keys);                   // keys of the selected rows; empty: every kit
//   bench.ProgramAll(keys, choice);        // or ProgramAllFrom(keys, file)
//   bench.VerifyAll(keys, file);
//   bench.BackUpAll(keys, folder);
//   bench.ProgramEachPlugged(file);        // the production loop
//   bench.Stop();                          // every kit's session ends, supply off
//   bench.SaveReport(path);                // .csv: CSV; anything else: JSON Lines
//   // on BenchHost::Wake(), or a timer:
//   BenchChanges changes = bench.Refresh();  // then Rows(), Summary(), Busy()
//
// Each kit runs on a thread of its own (session/bench.h); the window's
// thread only ever copies what they left, so it never waits for a kit. A
// kit whose link is lost fails its own row and nothing else. Every action
// answers with a StepResult: failed (and why, for a message box) when it
// could not start; the kits' own results go to their rows.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_panel/bench_rows.h"
#include "chip/config_register.h"
#include "chip/kit_steps.h"
#include "link/clock.h"
#include "options/driver_table.h"
#include "options/kit_options.h"
#include "session/kit_record.h"
#include "session/report.h"
#include "session/steps.h"

namespace quillon {

// What the bench is started with: the panel's kit options and --report.
struct BenchSetup {
  KitOptions kit;
  // --report FILE: each record written as its kit finishes (.csv: CSV,
  // anything else: JSON Lines); in a production loop appended as a log.
  std::string reportPath;
  // Each kit on a manual clock (tests, --sim-no-wait): only the sleeps pass.
  bool noWait = false;
  // How often the driver's list is asked while the window is open.
  int pollMs = 1000;
  // A trace of each kit: KitOptions::tracePath "bus.vcd" gives "bus-SERIAL.vcd".
};

// "&Program All" without a settings file: the window's four groups, with
// the panel's defaults.
struct ProgramChoice {
  Counter counter = Counter::X1;
  OpMode mode = OpMode::Astable;
  PowerMode power = PowerMode::Micro;
  TripLevels trip = TripLevels::Standard;
};

// What the window tells the logic it runs in: that something changed,
// from any thread. The window answers (soon, on its own thread) with
// Refresh().
class BenchHost {
 public:
  virtual ~BenchHost() = default;
  virtual void Wake() = 0;
};

// What changed since the last Refresh().
struct BenchChanges {
  bool rows = false;                 // rows came or went, or their order changed: show them all again
  std::vector<std::size_t> changed;  // else these rows (positions in Rows()) changed
  bool summary = false;              // Summary() or Busy() changed
  bool Any() const { return rows || !changed.empty() || summary; }
};

// What makes the setup unusable, checked before the window opens: a
// driver that cannot be made, a trace or report that cannot be written
// (naming the file); empty when there is nothing.
std::string BenchSetupProblem(const BenchSetup& setup);

// An action's failure as a message box shows it: outside text escaped.
std::string ShownFailure(const StepResult& result);

class BenchPanel {
 public:
  BenchPanel(BenchSetup setup, BenchHost& host);
  // Stops every kit (supply off) and waits for their sessions to close.
  ~BenchPanel();
  BenchPanel(const BenchPanel&) = delete;
  BenchPanel& operator=(const BenchPanel&) = delete;

  // The driver's list, now and then every pollMs on a thread of the
  // bench's own. Listing never opens a kit.
  void StartListing();
  // One listing on the caller's thread (what the listing thread does each time).
  void ListNow();

  // The actions. keys: the selected rows' keys; empty for every kit. An
  // answer that failed started nothing (its text says what to do).
  StepResult ReadAll(const std::vector<std::string>& keys);
  StepResult ProgramAll(const std::vector<std::string>& keys, const ProgramChoice& choice);
  StepResult ProgramAllFrom(const std::vector<std::string>& keys, const std::string& settingsPath);
  StepResult VerifyAll(const std::vector<std::string>& keys, const std::string& settingsPath);
  StepResult BackUpAll(const std::vector<std::string>& keys, const std::string& folder);
  // The production loop: the kits there now first, then each kit once each
  // time it is plugged in, until Stop.
  StepResult ProgramEachPlugged(const std::string& settingsPath);
  // Ends every kit's session safely (supply off) before its next step;
  // the action ends once all have closed.
  void Stop();
  // The last action's records (the production loop's so far) as a report.
  StepResult SaveReport(const std::string& path);
  // Whether there are records to save (before asking for a file name).
  bool HasRecords() const;

  // On the window's thread: takes in what the kits and the listing left.
  BenchChanges Refresh();
  // The rows in the order shown (see SortBy).
  const std::vector<BenchRow>& Rows() const { return rows_; }
  // "8 kits: 7 verified, 1 failed; not verified: QSIM0003", or for the
  // production loop "Programmed as plugged in: 3 kits: 3 verified";
  // empty before the first action.
  const std::string& Summary() const { return summary_; }
  // An action runs: only Stop is to be offered.
  bool Busy() const { return busy_; }
  bool Looping() const { return looping_; }
  // Sorts by column; the same column again turns the order round.
  void SortBy(int column);
  int SortColumn() const { return sortColumn_; }
  bool SortAscending() const { return ascending_; }

 private:
  struct Shared;
  class KitRowView;
  class ActionView;
  StepResult Start(const std::string& what, const std::vector<std::string>& keys, std::vector<Step> steps,
                   KitPhase phase, const std::string& backupDir, bool loop);
  void Sort();

  BenchSetup setup_;
  BenchHost& host_;
  std::shared_ptr<Shared> shared_;  // what the kits' and the listing's threads leave
  std::vector<BenchRow> rows_;
  std::string summary_;
  bool busy_ = false;
  bool looping_ = false;
  int sortColumn_ = kColumnIndex;
  bool ascending_ = true;
  std::mutex listLock_;      // one listing at a time
  ManualClock listClock_;    // listing never waits
  MadeDriver listDriver_;    // made at the first listing, kept
  std::thread action_;
  std::thread lister_;
};

}  // namespace quillon
