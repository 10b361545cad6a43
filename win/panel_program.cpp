/*
 * Reads the command line, decides what to run and tells the user of any problem. RunPanel answers
 * help, version and bad arguments through TellUser, passes a bench request to RunBench, and
 * otherwise makes a driver and runs the panel window on it until it closes. The setup is checked
 * before the panel window is made, so a refusal ends with a message and an exit code.
 */
#include "win/panel_program.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <utility>

#include "bench_panel/bench_panel.h"
#include "link/printable_text.h"
#include "options/make_driver.h"
#include "panel/command_line.h"
#include "panel/panel_resources.h"
#include "win/bench_program.h"
#include "win/panel_window.h"
#include "win/wide_text.h"

namespace quillon::win {
namespace {

constexpr char kProgramName[] = "quillon";

// A process may have no such stream (null), or the lookup may fail (INVALID_HANDLE_VALUE); a
// handle whose type Windows cannot tell counts as leading nowhere too.
bool GoesSomewhere(HANDLE stream) {
  return stream != nullptr && stream != INVALID_HANDLE_VALUE && ::GetFileType(stream) != FILE_TYPE_UNKNOWN;
}

// The console's own line ends.
std::wstring ForConsole(const std::string& text) {
  std::wstring shown;
  for (wchar_t c : Wide(text)) {
    // "a\nb" becomes "a\r\nb", so the next line starts at the left edge.
    if (c == L'\n') shown += L'\r';
    shown += c;
  }
  return shown;
}

}  // namespace

void TellUser(const std::string& message, bool error) {
  const std::string text = ShownText(message);
  // Redirected, or started from a shell that gave it its streams.
  if (GoesSomewhere(::GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE))) {
    std::FILE* stream = error ? stderr : stdout;
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
    return;
  }
  // A window program started from a console window has none of its own.
  if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
    // CONOUT$ reaches the attached console whatever the standard handles hold.
    HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      const std::wstring shown = ForConsole(text);
      ::DWORD written = 0;
      ::WriteConsoleW(console, shown.c_str(), static_cast<::DWORD>(shown.size()), &written, nullptr);
      ::CloseHandle(console);
    }
    ::FreeConsole();
    return;
  }
  ::MessageBoxW(nullptr, Wide(text).c_str(), Wide(kAppName).c_str(), MB_OK);
}

std::vector<std::string> ProgramArguments() {
  int count = 0;
  LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  // Word 0 is the program's name, so the arguments start at 1.
  for (int i = 1; i < count; ++i) args.push_back(Utf8(words[i]));
  ::LocalFree(words);
  return args;
}

int RunPanel(const std::vector<std::string>& args) {
  const ParseResult parsed = ParseCommandLine(args);
  switch (parsed.action) {
    case ParseResult::Action::Help:
      TellUser(UsageText(kProgramName), false);
      return 0;
    case ParseResult::Action::Version:
      TellUser(VersionText(), false);
      return 0;
    case ParseResult::Action::Error:
      TellUser(std::string(kProgramName) + ": " + ShownLine(parsed.error) + "\n\n" + UsageText(kProgramName), true);
      return kUsageExitCode;
    case ParseResult::Action::Run:
      break;
  }
  if (parsed.bench) {
    // An empty text means that the bench can run with this setup.
    if (const std::string problem = BenchSetupProblem(BenchSetup{parsed.options, parsed.reportPath, parsed.simNoWait});
        !problem.empty()) {
      TellUser(std::string(kProgramName) + ": " + ShownText(problem) + "\n", true);
      return kUsageExitCode;
    }
    return RunBench(parsed);
  }

  // Declared before the driver and the window, which are both given it, so that it is destroyed
  // after them.
  SteadyClock clock;
  MadeDriver choice = MakeDriver(parsed.options, clock);
  if (!choice.driver) {
    TellUser(std::string(kProgramName) + ": " + choice.error + "\n", true);
    return kUsageExitCode;
  }
  // The window takes the driver over; choice.driver is null from here on.
  PanelWindow window(std::move(choice.driver), clock, parsed.options.kit);
  // -1 from a window that was never made (one that Windows' end of the
  // session took has a result).
  if (window.DoModal() == -1 && window.Result() == 0) {
    TellUser(std::string(kProgramName) + ": the window could not be made (Windows error " +
                 std::to_string(::GetLastError()) + "); is a desktop there to show it on?\n",
             true);
    return 1;
  }
  // How the window was closed makes no difference here: IDOK and IDCANCEL both lead to 0.
  return 0;
}

}  // namespace quillon::win
