#pragma once
// One session with one kit: the kit opened, the steps in order, the kit
// closed (supply off, lines idle) however the steps ended, and one record
// of it all (kit_record.h). The same session serves quillonctl's one kit,
// each kit of a bench and a script's kit; what each shows of it is its
// view's business (SessionView).
//
// A refused bus call while opening or closing fails the session as it
// fails a step; a stop (stop.h) ends it before the next step. With a
// backup folder the chip's settings are saved before the first step that
// writes it.

#include <memory>
#include <optional>
#include <string>

#include "chip/kit.h"
#include "chip/kit_steps.h"
#include "link/clock.h"
#include "link/driver.h"
#include "session/counting_driver.h"
#include "session/kit_record.h"
#include "session/step_runner.h"
#include "session/steps.h"
#include "session/stop.h"

namespace quillon {

// What a session tells whoever shows it, as it happens, on the session's
// own thread. Every member does nothing unless overridden.
class SessionView {
 public:
  virtual ~SessionView() = default;

  // A step begins: "open", "read", "backup", or the step itself.
  virtual void StepBegins(const std::string& name, const Step* step) {
    (void)name;
    (void)step;
  }
  // A 'run' step is about to keep the kit running with these pins.
  virtual void RunBegins(const RunStep& run, const std::string& pins) {
    (void)run;
    (void)pins;
  }
  // A step ended: the open or close (only when they have something to
  // say), the read before the steps, the backup, or a step (step set).
  virtual void StepDone(const StepResult& report, const Step* step) {
    (void)report;
    (void)step;
  }
  // A stop ended the session before a step: "stopped by SIGTERM before 'read'".
  virtual void Stopped(const std::string& text) { (void)text; }
  // Each chip operation with the bus calls it took, when asked for.
  virtual bool WantsOperations() const { return false; }
  virtual void Operation(const OperationNote& note, long busCalls) {
    (void)note;
    (void)busCalls;
  }
};

struct SessionSettings {
  bool dryRun = false;
  // A step that writes reports what the chip held before it.
  bool before = false;
  // The chip's settings read before the first step, for the record.
  bool readFirst = false;
  // A timed run waits for real; false: on the kit's clock.
  bool realWait = true;
  // Where the backup before the first write goes (none when empty), and
  // the serial number it is named by (when not given: as the driver lists
  // the kit opened).
  std::string backupDir;
  std::optional<std::string> backupSerial;
  // A bus call the kit refuses fails the step (quillonctl); false: the
  // step goes on and its result says what was refused (a lenient script).
  bool strict = true;
};

class KitSession {
 public:
  // The driver and the clock outlive the session; so do stop and view.
  // record: what an earlier attempt at the kit recorded (a retry).
  KitSession(Driver& driver, Clock& clock, SessionSettings settings, const StopControl& stop, SessionView& view,
             KitRecord record = {});
  KitSession(const KitSession&) = delete;
  KitSession& operator=(const KitSession&) = delete;

  // Opens the kit (and, with readFirst, reads its settings): the open's
  // result, with what it went on past even when it succeeded; failed when
  // the session failed (the record says how too).
  StepResult Open(const KitSelector& selector);
  // One step (a stop asked for first, the backup before the first write):
  // its result; a stop before it fails it as Stopped, a backup that could
  // not be made with the backup's result.
  StepResult Run(const Step& step);
  // Supply off, lines idle: failed only when the close itself failed. The
  // record fails "close" only when nothing before it had.
  StepResult Close();
  // The device goes back to the driver, to be opened afresh (a retry).
  void ReleaseDevice() { kit_.ReleaseDevice(); }

  KitRecord& Record() { return record_; }
  StepRunner& Runner() { return runner_; }

 private:
  void Fail(const std::string& step, int exitCode, const std::string& error);
  StepResult Fail(const std::string& step, StepResult result);
  // The stop asked for, as the failed result of what it came before.
  StepResult Stop(const std::string& step, const StopRequest& stop, const std::string& what);
  long BusCalls();
  void Operation(const std::string& what, const Outcome<>& outcome, std::int64_t start);
  void Fold(const Step& step, const StepResult& report);

  std::unique_ptr<CountingDriver> counting_;
  long counted_ = 0;
  Clock& clock_;
  Driver& driver_;
  Kit kit_;
  SessionSettings settings_;
  const StopControl& stop_;
  SessionView& view_;
  StepRunner runner_;
  KitRecord record_;
  KitSelector selector_;
  bool backupDue_;
};

// Open, each step in order, close: one attempt at a kit.
void RunSteps(KitSession& session, const KitSelector& selector, const std::vector<Step>& steps);

// The serial number of the kit the selector opens, as the driver lists it
// (empty when it cannot tell): what a backup file is named by.
std::string ListedSerial(Driver& driver, const KitSelector& selector);

}  // namespace quillon
