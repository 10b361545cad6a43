#pragma once
// Whether a run is to stop before its next step, and why: a stop signal
// (stop_signals.h), or standard output that could not be written (a pipe
// whose reader has gone counts as SIGPIPE). Asked between steps, by the
// session and by every kit of a batch.

#include <functional>
#include <string>

#include "cli/standard_output.h"
#include "cli/stop_signals.h"

namespace quillon::cli {

struct StopRequest {
  int exitCode = 0;    // 0: go on; 128 + the signal; kExitOutputFailed; ...
  std::string cause;   // "stopped by SIGTERM", "standard output: No space left on device"
  bool bySignal = false;
  int signal = 0;      // the stop signal, when bySignal

  explicit operator bool() const { return exitCode != 0; }
  // "stopped by SIGTERM before 'read'", "standard output: ...; stopped before 'read'"
  std::string Before(const std::string& what) const;
};

StopRequest StopRequested(DeferredStopSignals& signals, const StandardOutput& out);

// How a session learns of a stop: asked between steps, and waited for by
// a 'run' step.
struct StopControl {
  std::function<StopRequest()> check = [] { return StopRequest{}; };
  // Waits (for real) until a stop comes or the milliseconds pass; the stop, if one came.
  std::function<StopRequest(int milliseconds)> wait = [](int) { return StopRequest{}; };
  // Ctrl+C was the normal end of an untimed 'run': the process is not to
  // end by it (the call decides once every kit has ended).
  std::function<void()> acceptInterrupt = [] {};
};

// The control for a call that holds the stop signals.
StopControl ControlOf(DeferredStopSignals& signals, const StandardOutput& out);

}  // namespace quillon::cli
