#pragma once
// Whether a run is to stop before its next step, and why. The front end
// says (a stop signal, output that cannot be written, Ctrl+C in a script);
// the session asks between steps, and a 'run' step waits on it.

#include <functional>
#include <string>

namespace quillon {

struct StopRequest {
  int exitCode = 0;    // 0: go on; 128 + the signal; kExitOutputFailed; ...
  std::string cause{};  // "stopped by SIGTERM", "standard output: No space left on device"
  bool bySignal = false;
  int signal = 0;          // the stop signal, when bySignal
  std::string signalName{};  // "SIGINT", when bySignal

  explicit operator bool() const { return exitCode != 0; }
  // "stopped by SIGTERM before 'read'", "standard output: ...; stopped before 'read'"
  std::string Before(const std::string& what) const;
};

// How a session learns of a stop: asked between steps, and waited for by
// a 'run' step.
struct StopControl {
  std::function<StopRequest()> check = [] { return StopRequest{}; };
  // Waits (for real) until a stop comes or the milliseconds pass; the stop, if one came.
  std::function<StopRequest(int milliseconds)> wait = [](int) { return StopRequest{}; };
  // Ctrl+C was the normal end of an untimed 'run': the process is not to
  // end by it (the front end decides once every kit has ended).
  std::function<void()> acceptInterrupt = [] {};
};

}  // namespace quillon
