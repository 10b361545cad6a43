#pragma once
// quillonctl --all: the same steps on every kit at once, one thread per
// kit. Each thread makes its own clock, its own driver and its own Kit;
// nothing is shared between kits but the progress output (which locks),
// the journal and the report. A kit that fails stops only itself; one that
// could not be reached runs again, up to --retry times, on its own driver.

#include <functional>
#include <string>
#include <vector>

#include "cli/batch_progress.h"
#include "cli/journal.h"
#include "cli/kit_record.h"
#include "cli/run_stop.h"
#include "cli/session_driver.h"
#include "cli/steps.h"
#include "link/clock.h"

namespace quillon::cli {

// A kit as the listing found it: opened by serial number when it has one
// that no other kit shares, else by index.
struct BatchTarget {
  int index = 0;
  std::string serial;        // to open by; empty: by index
  std::string listedSerial;  // as listed, even when shared (a backup is named by it)
  std::string usbPath;
  std::string label;         // how the output names the kit
};

struct BatchPlan {
  std::vector<Step> steps;
  bool noWait = false;  // each kit on a manual clock: time moves by the sleeps alone
  bool dryRun = false;
  std::string backupDir;  // --backup: each kit's settings, before its first write
  int retry = 0;          // --retry N: a kit not reached runs again, N times at most
  // A driver of the kit's own; called once on each kit's thread.
  std::function<SessionDriver(Clock& clock)> makeDriver;
  // Whether to stop (a stop signal, standard output or the report failing),
  // asked before each kit is opened and between its steps, on its thread;
  // what a run step waits for.
  StopControl control;
  // Called on the kit's own thread as soon as its record is complete (the
  // kit closed), so a report holds each kit that has finished.
  std::function<void(const KitRecord& record)> recordDone = [](const KitRecord&) {};
  Journal* journal = nullptr;  // -v, --log
};

// One record per target, in the targets' order.
std::vector<KitRecord> RunBatch(const std::vector<BatchTarget>& targets, const BatchPlan& plan,
                                BatchProgress& progress);

// The batch's exit code: the worst of the kits'. A kit not reached at all
// (1) outranks one that answered wrongly (3, 4), a kit stopped outranks
// those, and a usage error (2) outranks everything.
int WorstExitCode(const std::vector<KitRecord>& records);

// The closing line: "12 kits: 10 verified, 1 differ, 1 failed; not
// verified: QSIM0003, QSIM0006" (a kit that had nothing to verify is done).
std::string SummaryLine(const std::vector<KitRecord>& records, const std::vector<BatchTarget>& targets);

// A kit's last line in the progress: "done, verified: part=ZT7410C
// counter=1K ... trim=0", "differs: ...", "failed: ...".
std::string FinalState(const KitRecord& record);

}  // namespace quillon::cli
