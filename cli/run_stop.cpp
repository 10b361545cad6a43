#include "cli/run_stop.h"

#include <cerrno>

#include "session/exit_codes.h"

namespace quillon::cli {

StopRequest StopRequested(DeferredStopSignals& signals, const StandardOutput& out) {
  if (out.Error() == EPIPE) signals.NoteClosedPipe();
  if (const int signal = signals.Pending(); signal != 0) {
    return {ExitCodeOfSignal(signal), "stopped by " + SignalName(signal), true, signal, SignalName(signal)};
  }
  if (out.Failed()) return {kExitOutputFailed, out.Describe()};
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
