#pragma once
// One session with one kit: the kit opened, the steps in order, the kit
// closed (supply off, lines idle) however the steps ended. A refused bus
// call while opening or closing fails the run as it fails a step; a stop
// (a signal, standard output that cannot be written) ends it before the
// next step. With --backup the chip's settings are saved before the first
// step that writes it.

#include <cstdio>
#include <functional>
#include <string>

#include "chip/kit.h"
#include "cli/journal.h"
#include "cli/run_stop.h"
#include "cli/standard_output.h"
#include "cli/step_report.h"
#include "cli/steps.h"
#include "link/clock.h"
#include "link/driver.h"

namespace quillon::cli {

// What a session shows: each step's report on standard output (text or
// JSON, nothing with --quiet), its messages and error on standard error;
// everything also in the log (--log).
class SessionOutput {
 public:
  SessionOutput(const Options& options, StandardOutput& out, std::FILE* err, Journal* journal = nullptr)
      : options_(options), out_(out), err_(err), journal_(journal) {}

  // "quillonctl: TEXT" on standard error.
  void Error(const std::string& text) const;
  // The step's messages the error line does not say and the error (if
  // any) on standard error, the report on standard output.
  void Step(const StepReport& report) const;
  // A line for the person watching (text output only): "run: running ...".
  void Note(const std::string& text) const;

 private:
  const Options& options_;
  StandardOutput& out_;
  std::FILE* err_;
  Journal* journal_;
};

using StopCheck = std::function<StopRequest()>;

// The exit code: the first failed step's, the open's or close's, or the stop's.
int RunSession(const Invocation& invocation, Driver& driver, Clock& clock, const SessionOutput& output,
               const StopControl& control, Journal* journal = nullptr);
int RunSession(const Invocation& invocation, Driver& driver, Clock& clock, const SessionOutput& output,
               const StopCheck& stopRequested);

// The serial number of the kit the selector opens, as the driver lists it
// (empty when it cannot tell): what a backup file is named by.
std::string ListedSerial(Driver& driver, const KitSelector& selector);

}  // namespace quillon::cli
