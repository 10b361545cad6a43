// The stop signals on Windows: the console's control events. Windows calls
// the handler on a thread of its own; the handler notes the stop (by the
// number of the Linux signal of the same stop, so the exit codes are
// Linux's), wakes whatever waits for one, and lets the step under way end.
// For the console's closing, the log-off and the shut-down, Windows ends
// the process as soon as the handler returns (or a few seconds after the
// event), so the handler returns only once the kit is closed, or after a
// bounded wait.
#include "cli/stop_signals.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace quillon::cli {
namespace {

static_assert(SIGINT == 2, "Ctrl+C ends a run as SIGINT does on Linux");

struct ConsoleStop {
  ::DWORD event;
  int signal;        // the Linux signal of the same stop
  const char* name;  // how messages name it
  bool ending;       // Windows ends the process once the handler returns
};

constexpr ConsoleStop kConsoleStops[] = {
    {CTRL_C_EVENT, 2, "Ctrl+C", false},                               // SIGINT
    {CTRL_BREAK_EVENT, 3, "Ctrl+Break", false},                       // SIGQUIT, as Ctrl+\ .
    {CTRL_CLOSE_EVENT, 1, "closing the console", true},             // SIGHUP, as a closed terminal
    {CTRL_LOGOFF_EVENT, 15, "the end of the Windows session", true},  // SIGTERM
    {CTRL_SHUTDOWN_EVENT, 15, "the end of the Windows session", true},
};

// How long the handler keeps Windows from ending the process while the
// step under way ends and the kit closes: well within the five seconds
// Windows gives a console program.
constexpr ::DWORD kClosingWaitMs = 3000;

// The first stop that came; written by the handler.
std::atomic<int> caught{0};
// Whether a DeferredStopSignals lives (the handler takes events only then).
std::atomic<bool> catching{false};

// Both live as long as the process: a handler may still run as the
// DeferredStopSignals goes. Manual reset.
HANDLE StopCame() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}
HANDLE KitClosed() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

const ConsoleStop* StopOf(::DWORD event) {
  for (const ConsoleStop& stop : kConsoleStops) {
    if (stop.event == event) return &stop;
  }
  return nullptr;
}

}  // namespace

// ::DWORD: within quillon, ::DWORD is D2XX's own 32-bit type (link/d2xx_types.h),
// not the unsigned long the declaration's and Windows' signatures take.
BOOL WINAPI ConsoleStopHandler(::DWORD event) {
  const ConsoleStop* stop = StopOf(event);
  if (stop == nullptr || !catching.load()) return FALSE;  // Windows' own handling
  int none = 0;
  caught.compare_exchange_strong(none, stop->signal);
  ::SetEvent(StopCame());
  if (stop->ending) ::WaitForSingleObject(KitClosed(), kClosingWaitMs);
  return TRUE;
}

struct DeferredStopSignals::Saved {};

DeferredStopSignals::DeferredStopSignals() {
  caught.store(0);
  ::ResetEvent(StopCame());
  ::ResetEvent(KitClosed());
  catching.store(true);
  // Ctrl+C ignored when the run started (a process started with it
  // disabled) stays ignored: Windows then never calls the handler for it.
  ::SetConsoleCtrlHandler(&ConsoleStopHandler, TRUE);
}

DeferredStopSignals::~DeferredStopSignals() {
  ::SetConsoleCtrlHandler(&ConsoleStopHandler, FALSE);
  catching.store(false);
  const int signal = caught.exchange(0);
  if (signal == 0) {
    ::SetEvent(KitClosed());
    return;
  }
  // The kit is closed and the files are kept: the process ends now, as the
  // signal ends it on Linux, with 128 + its number. A handler still
  // waiting goes with it.
  std::fflush(nullptr);
  ::ExitProcess(static_cast<UINT>(128 + signal));
}

// The handler only notes the stop; no step is ever cut short.
void DeferredStopSignals::Hold() {}

int DeferredStopSignals::Pending() const { return caught.load(); }

// No signal comes with a closed pipe on Windows: the failed write itself stops the run.
void DeferredStopSignals::NoteClosedPipe() {}

void DeferredStopSignals::WaitFor(int milliseconds) {
  if (Pending() != 0) return;
  ::WaitForSingleObject(StopCame(), static_cast<::DWORD>(milliseconds > 0 ? milliseconds : 0));
}

void DeferredStopSignals::Accept(int signal) {
  int expected = signal;
  if (!caught.compare_exchange_strong(expected, 0)) return;
  ::ResetEvent(StopCame());
  // One that came in between still wakes the waits.
  if (caught.load() != 0) ::SetEvent(StopCame());
}

std::string SignalName(int signal) {
  for (const ConsoleStop& stop : kConsoleStops) {
    if (stop.signal == signal) return stop.name;
  }
  return "signal " + std::to_string(signal);
}

}  // namespace quillon::cli
