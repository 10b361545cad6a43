// Stands in for a Windows console, which Wine does not have here: runs
// quillonctl in this process and, once its run is under way, calls its
// console control handler with the event named first, as Windows does
// (on another thread than the session's). When the handler returns,
// Windows lets the process go on after Ctrl+C and Ctrl+Break and ends it
// after the others; so does this program, with Windows' exit code for it
// (STATUS_CONTROL_C_EXIT): a session that had not ended by then never
// closes its kit.
//
// Usage: console_event_probe c|break|close|logoff|shutdown QUILLONCTL-ARGUMENTS...
// What quillonctl prints passes through; the exit code is the process's.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/quillonctl.h"
#include "cli/stop_signals.h"

namespace {

struct NamedEvent {
  const char* name;
  DWORD event;
  bool ends;  // Windows ends the process once the handler returns
};

constexpr NamedEvent kEvents[] = {
    {"c", CTRL_C_EVENT, false},         {"break", CTRL_BREAK_EVENT, false},       {"close", CTRL_CLOSE_EVENT, true},
    {"logoff", CTRL_LOGOFF_EVENT, true}, {"shutdown", CTRL_SHUTDOWN_EVENT, true},
};

constexpr UINT kWindowsEndsIt = 0xC000013A;  // STATUS_CONTROL_C_EXIT

}  // namespace

int main(int argc, char** argv) {
  const NamedEvent* chosen = nullptr;
  for (const NamedEvent& event : kEvents) {
    if (argc > 1 && std::strcmp(argv[1], event.name) == 0) chosen = &event;
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, "usage: console_event_probe c|break|close|logoff|shutdown ARGUMENTS...\n");
    return 125;
  }
  const std::vector<std::string> args(argv + 2, argv + argc);

  // quillonctl's standard output through a pipe, read here line by line.
  int ends[2];
  if (_pipe(ends, 1 << 16, _O_BINARY) != 0) return 125;
  std::FILE* toProbe = _fdopen(ends[1], "wb");
  std::FILE* fromSession = _fdopen(ends[0], "rb");
  int exitCode = 125;
  std::thread session([&] {
    exitCode = quillon::cli::RunQuillonctl(args, toProbe, stderr);
    std::fclose(toProbe);
  });
  char line[4096];
  bool running = false;
  while (!running && std::fgets(line, sizeof line, fromSession) != nullptr) {
    std::fputs(line, stdout);
    std::fflush(stdout);
    running = std::strncmp(line, "run: ", 5) == 0;
  }
  std::thread passOn([&] {
    while (std::fgets(line, sizeof line, fromSession) != nullptr) {
      std::fputs(line, stdout);
      std::fflush(stdout);
    }
  });
  if (running) {
    const BOOL taken = quillon::cli::ConsoleStopHandler(chosen->event);
    if (!taken || chosen->ends) {
      std::fflush(nullptr);
      ::ExitProcess(kWindowsEndsIt);
    }
  }
  session.join();
  passOn.join();
  return exitCode;
}
