#pragma once
// The console's control events as stop signals for a window program:
// Ctrl+C, Ctrl+Break, the console's closing, log-off and shut-down, each
// counted as the Linux signal of the same stop (2, 3, 1, 15, 15), so the
// exit code is Linux's 128 + that number, as quillonctl's is. Windows
// calls the handler on a thread of its own; it hands the signal on and,
// for the stops after which Windows ends the process (closing, log-off,
// shut-down), holds Windows off until Closed() says the kits are closed,
// for at most a few seconds.

#include <functional>

namespace quillon::win {

class ConsoleStops {
 public:
  // onStop runs on the handler's thread, once, with the first stop.
  explicit ConsoleStops(std::function<void(int signal)> onStop);
  ~ConsoleStops();
  ConsoleStops(const ConsoleStops&) = delete;
  ConsoleStops& operator=(const ConsoleStops&) = delete;

  // What was running has ended safely: a held handler may return.
  void Closed();

  // The console control handler (a PHANDLER_ROUTINE); tests call it as
  // Windows does, with the event (CTRL_C_EVENT, ...).
  static int __stdcall Handler(unsigned long event);
};

}  // namespace quillon::win
