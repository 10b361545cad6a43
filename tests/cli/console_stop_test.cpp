// quillonctl's console control handler on Windows, called as Windows calls
// it (on a thread of its own): each event is the stop of the Linux signal
// of the same stop, a wait sees it at once, and for the console's closing,
// the log-off and the shut-down the handler keeps Windows from ending the
// process until the session has ended (here: until the stop signals go).

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "cli/stop_signals.h"

namespace quillon::test {
namespace {

using cli::ConsoleStopHandler;
using cli::DeferredStopSignals;
using cli::SignalName;

struct ConsoleStopCase {
  const char* label;
  DWORD event;
  int signal;        // 128 + it is the exit code
  std::string name;  // as messages name it
  bool holdsWindowsOff;
};

const ConsoleStopCase kCases[] = {
    {"Ctrl+C", CTRL_C_EVENT, 2, "Ctrl+C", false},
    {"Ctrl+Break", CTRL_BREAK_EVENT, 3, "Ctrl+Break", false},
    {"the console closed", CTRL_CLOSE_EVENT, 1, "closing the console", true},
    {"log-off", CTRL_LOGOFF_EVENT, 15, "the end of the Windows session", true},
    {"shut-down", CTRL_SHUTDOWN_EVENT, 15, "the end of the Windows session", true},
};

// A guard for a wait that must end at once, not a measure.
constexpr auto kGuard = std::chrono::seconds(30);

TEST(ConsoleStop, EachEventStopsTheRunAsItsLinuxSignalAndWakesAWaitAtOnce) {
  for (const ConsoleStopCase& c : kCases) {
    SCOPED_TRACE(c.label);
    std::optional<DeferredStopSignals> signals;
    signals.emplace();
    signals->Hold();
    // A run without a time, waiting for its stop.
    auto waiting = std::async(std::launch::async, [&] {
      signals->WaitFor(60'000);
      return signals->Pending();
    });
    std::atomic<bool> returned{false};
    BOOL taken = FALSE;
    std::thread windows([&] {
      taken = ConsoleStopHandler(c.event);
      returned = true;
    });
    ASSERT_EQ(waiting.wait_for(kGuard), std::future_status::ready) << "the wait did not see the stop";
    EXPECT_EQ(waiting.get(), c.signal);
    EXPECT_EQ(SignalName(c.signal), c.name);
    if (c.holdsWindowsOff) {
      EXPECT_FALSE(returned) << "Windows would end the process before the kit is closed";
    } else {
      windows.join();
      EXPECT_TRUE(returned);
    }
    // As the end of an untimed run takes Ctrl+C: the test's process goes on.
    signals->Accept(c.signal);
    EXPECT_EQ(signals->Pending(), 0);
    signals.reset();
    if (windows.joinable()) windows.join();
    EXPECT_TRUE(taken);
  }
}

// Outside a run Windows handles the events itself.
TEST(ConsoleStop, WithoutARunTheEventsAreLeftToWindows) {
  for (const ConsoleStopCase& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(ConsoleStopHandler(c.event));
  }
}

}  // namespace
}  // namespace quillon::test
