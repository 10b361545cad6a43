#include "win/bench_program.h"

#include <string>

#include "win/bench_window.h"
#include "win/console_stops.h"
#include "win/panel_program.h"

namespace quillon::win {

int RunBench(const ParseResult& parsed) {
  BenchWindow window(BenchSetup{parsed.options, parsed.reportPath, parsed.simNoWait});
  // A stop closes the window from its own thread; the kits stop with it.
  ConsoleStops stops([&window](int signal) { window.PostStop(signal); });
  // The console the bench was started from (cmd /c, a batch file, a
  // prompt) sends it its Ctrl+C and its closing, as a terminal does on
  // Linux; a window program has no console of its own.
  const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
  const INT_PTR shown = window.DoModal();
  const ::DWORD error = ::GetLastError();
  stops.Closed();  // the bench went with the window: every kit is closed
  if (shown == -1 && window.Result() == 0) {
    if (attached) ::FreeConsole();  // the message goes to that console again, or a message box
    TellUser("quillon: the bench window could not be made (Windows error " + std::to_string(error) +
                 "); is a desktop there to show it on?\n",
             true);
    return 1;
  }
  return window.StopSignal() != 0 ? 128 + window.StopSignal() : 0;
}

}  // namespace quillon::win
