#pragma once
// Whether a run is to stop before its next step, and why: a stop signal
// (stop_signals.h), or standard output that could not be written (a pipe
// whose reader has gone counts as SIGPIPE). Asked between steps, by the
// session and by every kit of a batch.

#include "cli/standard_output.h"
#include "cli/stop_signals.h"
#include "session/stop.h"

namespace quillon::cli {

StopRequest StopRequested(DeferredStopSignals& signals, const StandardOutput& out);

// The control for a call that holds the stop signals.
StopControl ControlOf(DeferredStopSignals& signals, const StandardOutput& out);

}  // namespace quillon::cli
