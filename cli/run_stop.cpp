#include "cli/run_stop.h"

#include <cerrno>

#include "cli/exit_codes.h"

namespace quillon::cli {

std::string StopRequest::Before(const std::string& what) const {
  return cause + (bySignal ? " before '" : "; stopped before '") + what + "'";
}

StopRequest StopRequested(DeferredStopSignals& signals, const StandardOutput& out) {
  if (out.Error() == EPIPE) signals.NoteClosedPipe();
  if (const int signal = signals.Pending(); signal != 0) {
    return {ExitCodeOfSignal(signal), "stopped by " + SignalName(signal), true};
  }
  if (out.Failed()) return {kExitOutputFailed, out.Describe()};
  return {};
}

}  // namespace quillon::cli
