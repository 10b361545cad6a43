#pragma once
// quillonctl --all: the same steps on every kit at once, one thread per
// kit. Each thread makes its own clock, its own driver and its own Kit;
// nothing is shared between kits but the progress output (which locks).
// A kit that fails stops only itself.

#include <functional>
#include <string>
#include <vector>

#include "cli/batch_progress.h"
#include "cli/kit_record.h"
#include "cli/run_stop.h"
#include "cli/session_driver.h"
#include "cli/steps.h"
#include "link/clock.h"

namespace quillon::cli {

// A kit as the listing found it: opened by serial number when it has one,
// else by index.
struct BatchTarget {
  int index = 0;
  std::string serial;
};

struct BatchPlan {
  std::vector<Step> steps;
  bool noWait = false;  // each kit on a manual clock: time moves by the sleeps alone
  // A driver of the kit's own; called once on each kit's thread.
  std::function<SessionDriver(Clock& clock)> makeDriver;
  // Whether to stop (a stop signal, standard output or the report failing);
  // asked before each kit is opened and between its steps, on its thread.
  std::function<StopRequest()> stopRequested = [] { return StopRequest{}; };
  // Called on the kit's own thread as soon as its record is complete (the
  // kit closed), so a report holds each kit that has finished.
  std::function<void(const KitRecord& record)> recordDone = [](const KitRecord&) {};
};

// One record per target, in the targets' order.
std::vector<KitRecord> RunBatch(const std::vector<BatchTarget>& targets, const BatchPlan& plan,
                                BatchProgress& progress);

// The batch's exit code: the worst of the kits'. A kit not reached at all
// (1) outranks one that answered wrongly (3, 4), a kit stopped outranks
// those, and a usage error (2) outranks everything.
int WorstExitCode(const std::vector<KitRecord>& records);

}  // namespace quillon::cli
