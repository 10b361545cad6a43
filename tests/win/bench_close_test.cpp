// How the Windows bench window ends: Escape, the close box, WM_CLOSE, a
// stop signal (from another thread, or as the console's control events
// reach the handler), the end of the Windows session, also over a message
// box. Each ends it once while the production loop runs, with the bench
// gone with the window (every kit stopped), and the stop's signal kept
// for the exit code.

#include <functional>
#include <string>
#include <thread>

#include "tests/win/bench_fixture.h"
#include "win/console_stops.h"

namespace quillon::test {
namespace {

using namespace win;
using WinBenchClosing = BenchFixture;

constexpr char kLoopSettings[] =
    R"({"format":"quillon-settings","version":1,"part":"ZT7410C","counter":"1K","mode":"astable",)"
    R"("power":"micro","trip":"standard","trim":0})";

// What the timer below stops the window over.
BenchWindow* g_window = nullptr;
bool g_boxSeen = false;

BOOL CALLBACK FindBox(HWND found, LPARAM main) {
  wchar_t name[16] = {};
  ::GetClassNameW(found, name, 16);
  if (found != reinterpret_cast<HWND>(main) && ::IsWindowVisible(found) && std::wstring(name) == L"#32770") {
    g_boxSeen = true;
    return FALSE;
  }
  return TRUE;
}

// Ctrl+C once the message box shows, from a thread of its own as the
// console's handler runs.
void CALLBACK StopOverTheBox(HWND, UINT, UINT_PTR timer, ::DWORD) {
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(g_window->Window()));
  if (!g_boxSeen) return;
  ::KillTimer(nullptr, timer);
  std::thread([] { g_window->PostStop(2); }).join();
}

TEST_F(WinBenchClosing, EachWayToCloseEndsTheWindowAndTheBenchOnce) {
  struct Case {
    const char* label;
    std::function<void(BenchFixture&)> close;
    int signal;  // the stop kept for the exit code; 0: none
  };
  const Case cases[] = {
      {"Escape", [](BenchFixture& f) { f.Key(VK_ESCAPE); }, 0},
      {"the close box", [](BenchFixture& f) { ::SendMessageW(f.dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }, 0},
      {"WM_CLOSE from outside", [](BenchFixture& f) { ::PostMessageW(f.dialog, WM_CLOSE, 0, 0); }, 0},
      {"a stop from another thread", [](BenchFixture& f) {
         std::thread([&f] { f.window->PostStop(15); }).join();
       }, 15},
      {"Ctrl+C at the console", [](BenchFixture& f) {
         ConsoleStops stops([&f](int signal) { f.window->PostStop(signal); });
         int handled = 0;
         std::thread([&handled] { handled = ConsoleStops::Handler(CTRL_C_EVENT); }).join();
         EXPECT_TRUE(handled);
         f.PumpUntil([&f] { return !::IsWindow(f.dialog); });
       }, 2},
      {"the console closed", [](BenchFixture& f) {
         // Windows ends the process once the handler returns: it waits
         // until the kits are closed.
         ConsoleStops stops([&f](int signal) { f.window->PostStop(signal); });
         int handled = 0;
         std::thread handler([&handled] { handled = ConsoleStops::Handler(CTRL_CLOSE_EVENT); });
         f.PumpUntil([&f] { return !::IsWindow(f.dialog); });
         stops.Closed();
         handler.join();
         EXPECT_TRUE(handled);
       }, 1},
      {"the end of the Windows session", [](BenchFixture& f) {
         EXPECT_EQ(::SendMessageW(f.dialog, WM_QUERYENDSESSION, 0, 0), TRUE);
         ::SendMessageW(f.dialog, WM_ENDSESSION, TRUE, 0);
       }, 15},
      {"Ctrl+C over a message box", [](BenchFixture& f) {
         f.Click(IDC_BENCH_STOP);
         f.Settle();
         f.window->showMessage = &ShowBenchMessage;  // the real one, with its own loop
         g_window = f.window.get();
         g_boxSeen = false;
         ::SetTimer(nullptr, 0, 20, &StopOverTheBox);
         // A file that cannot be read: the box that says so is up when the stop comes.
         ::SetWindowTextW(f.Control(IDC_BENCH_FILE), (f.dir / "none.json").wstring().c_str());
         f.Click(IDC_BENCH_PROGRAM_ALL);
         EXPECT_TRUE(g_boxSeen);
       }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Open({"--sim-kits", "2"});
    FocusAndType(IDC_BENCH_FILE, WriteFile("golden.json", kLoopSettings));
    Click(IDC_BENCH_LOOP);
    ASSERT_TRUE(PumpUntil([this] {
      return Summary() == "Programmed as plugged in: 2 kits: 2 verified; waiting for the next kit (Stop ends the loop)";
    }))
        << Summary();
    ASSERT_TRUE(window->Bench()->Looping());
    c.close(*this);
    Pump();
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_EQ(window->Bench(), nullptr);  // every kit stopped, the bench gone with the window
    EXPECT_EQ(window->Result(), IDCANCEL);
    EXPECT_EQ(window->StopSignal(), c.signal);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace quillon::test
