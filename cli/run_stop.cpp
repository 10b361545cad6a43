#include "cli/run_stop.h"

#include <cerrno>

#include "session/exit_codes.h"

namespace quillon::cli {

StopRequest StopRequested(DeferredStopSignals& signals, const StandardOutput& out) {
  // Read once: another kit's thread may note a failed write meanwhile, and
  // a closed pipe must not pass for another failure of standard output.
  const int error = out.Error();
  if (error == EPIPE) signals.NoteClosedPipe();
  if (const int signal = signals.Pending(); signal != 0) {
    return {ExitCodeOfSignal(signal), "stopped by " + SignalName(signal), true, signal, SignalName(signal)};
  }
  if (error != 0) return {kExitOutputFailed, out.Describe()};
  return {};
}

StopControl ControlOf(DeferredStopSignals& signals, const StandardOutput& out) {
  StopControl control;
  control.check = [&signals, &out] { return StopRequested(signals, out); };
  control.wait = [&signals, &out](int milliseconds) {
    if (StopRequest stop = StopRequested(signals, out)) return stop;
    signals.WaitFor(milliseconds);
    return StopRequested(signals, out);
  };
  return control;
}

}  // namespace quillon::cli
