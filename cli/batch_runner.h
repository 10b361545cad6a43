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
  // A stop signal that waits (its number), or 0; asked between steps.
  std::function<int()> stopRequested = [] { return 0; };
};

// One record per target, in the targets' order.
std::vector<KitRecord> RunBatch(const std::vector<BatchTarget>& targets, const BatchPlan& plan,
                                BatchProgress& progress);

// The batch's exit code: the worst of the kits'. A kit not reached at all
// (1) outranks one that answered wrongly (3, 4); a usage error (2) outranks
// everything.
int WorstExitCode(const std::vector<KitRecord>& records);

}  // namespace quillon::cli
