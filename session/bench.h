#pragma once
// A bench: the same steps (or a script's work) on every kit at once, one
// thread per kit. Each thread makes its own clock, its own driver and its
// own session; nothing is shared between kits but the view (which locks)
// and the plan. A kit that fails stops only itself; one that could not be
// reached runs again, up to the plan's retries, on its own driver.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/driver.h"
#include "options/make_driver.h"
#include "session/kit_record.h"
#include "session/kit_session.h"
#include "session/steps.h"
#include "session/stop.h"

namespace quillon {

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
  std::string backupDir;  // each kit's settings, before its first write
  int retry = 0;          // a kit not reached runs again, this many times at most
  // Each kit opened by its USB path (a production loop, whose kits come
  // and go between the listing and the open), not by serial number or index.
  bool byUsbPath = false;
  std::string tool;       // what the records name as their writer: "quillonctl 1.0.0"
  // A driver of the kit's own; called once on each kit's thread (a trace
  // of each kit is named by KitTracePath).
  std::function<MadeDriver(Clock& clock, const BatchTarget& target)> makeDriver;
  // Whether to stop, asked before each kit is opened and between its
  // steps, on its thread; what a run step waits for.
  StopControl control;
  // What each kit does once open; the steps by default. A script's work
  // runs its own steps on the session and says how it ended.
  std::function<void(KitSession& session, const BatchTarget& target)> work;
};

// What a bench tells whoever shows it, kit by kit, on each kit's thread.
class BenchView {
 public:
  virtual ~BenchView() = default;
  // The view of kit slot's sessions; it outlives them.
  virtual SessionView& KitView(std::size_t slot) = 0;
  // Kit slot runs again (retry 1, 2, ... of retries) after failing step with why.
  virtual void Retry(std::size_t slot, int retry, int retries, const std::string& step, const std::string& why) {
    (void)slot;
    (void)retry;
    (void)retries;
    (void)step;
    (void)why;
  }
  // Kit slot's record is complete (the kit closed): a report can take it.
  virtual void Done(std::size_t slot, const KitRecord& record) {
    (void)slot;
    (void)record;
  }
};

// Each kit by its serial number, unless it has none or shares it with
// another (then by its index). Serial numbers come from the kits: labels
// carry them as outside text (Outside()); a shared one with the index.
std::vector<BatchTarget> TargetsOf(const KitList& list);

// Each kit's bus trace when a bench is traced: "bus.vcd" becomes
// "bus-QSIM0001.vcd" (the serial number as a file name takes it, see
// FileNamePartOf), and "bus-QSIM0001-2.vcd" for kit 2 of several that share
// the serial number (or of those that have none).
std::string KitTracePath(const std::string& path, const BatchTarget& target);

// One kit of a bench on the calling thread: its driver, its attempts, and
// its record handed to view.Done.
void RunKit(std::size_t slot, const BatchTarget& target, const BatchPlan& plan, BenchView& view, KitRecord& record);

// One record per target, in the targets' order.
std::vector<KitRecord> RunBatch(const std::vector<BatchTarget>& targets, const BatchPlan& plan, BenchView& view);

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

}  // namespace quillon
