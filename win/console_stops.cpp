#include "win/console_stops.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <mutex>
#include <utility>

namespace quillon::win {
namespace {

struct ConsoleStop {
  unsigned long event;
  int signal;   // the Linux signal of the same stop
  bool ending;  // Windows ends the process once the handler returns
};

constexpr ConsoleStop kConsoleStops[] = {
    {CTRL_C_EVENT, 2, false},         // SIGINT
    {CTRL_BREAK_EVENT, 3, false},     // SIGQUIT, as Ctrl+\ .
    {CTRL_CLOSE_EVENT, 1, true},      // SIGHUP, as a closed terminal
    {CTRL_LOGOFF_EVENT, 15, true},    // SIGTERM
    {CTRL_SHUTDOWN_EVENT, 15, true},
};

// How long an ending event's handler holds Windows off while the kits
// stop: within the five seconds Windows gives.
constexpr ::DWORD kClosingWaitMs = 3000;

// Shared with the handler's thread; they live as long as the process, as
// a handler may still run while a ConsoleStops goes.
std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}
std::function<void(int)>& Target() {
  static std::function<void(int)> target;
  return target;
}
bool handedOn = false;  // under Guard(): the first stop went to the target
HANDLE ClosedEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

}  // namespace

int __stdcall ConsoleStops::Handler(unsigned long event) {
  const ConsoleStop* stop = nullptr;
  for (const ConsoleStop& each : kConsoleStops) {
    if (each.event == event) stop = &each;
  }
  if (stop == nullptr) return FALSE;
  {
    std::lock_guard lock(Guard());
    if (!Target()) return FALSE;  // Windows' own handling
    if (!handedOn) {
      handedOn = true;
      Target()(stop->signal);
    }
  }
  if (stop->ending) ::WaitForSingleObject(ClosedEvent(), kClosingWaitMs);
  return TRUE;
}

ConsoleStops::ConsoleStops(std::function<void(int signal)> onStop) {
  {
    std::lock_guard lock(Guard());
    Target() = std::move(onStop);
    handedOn = false;
  }
  ::ResetEvent(ClosedEvent());
  ::SetConsoleCtrlHandler(&ConsoleStops::Handler, TRUE);
}

ConsoleStops::~ConsoleStops() {
  ::SetConsoleCtrlHandler(&ConsoleStops::Handler, FALSE);
  {
    std::lock_guard lock(Guard());
    Target() = nullptr;
  }
  Closed();
}

void ConsoleStops::Closed() { ::SetEvent(ClosedEvent()); }

}  // namespace quillon::win
