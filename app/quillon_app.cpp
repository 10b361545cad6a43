#include "app/quillon_app.h"

#include <QApplication>
#include <QStyleFactory>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/app_resources.h"
#include "app/bench_window.h"
#include "app/message_box_reporter.h"
#include "app/quillon_dlg.h"
#include "app/stop_signals.h"
#include "link/printable_text.h"
#include "options/make_driver.h"
#include "panel/command_line.h"
#include "session/exit_codes.h"

namespace quillon::app {

CQuillonApp theApp;

bool CQuillonApp::InitInstance(Environment environment) {
  CQuillonDlg dlg(std::move(environment.driver), environment.reporter, environment.clock);
  dlg.Panel().Selector = environment.kit;
  // A stop signal ends the window as Cancel does, so the link shuts down.
  StopSignals stop([&dlg] { StopPanel(dlg); });
  dlg.DoModal();
  return false;
}

namespace {

// The bench window until it closes; the process's exit code.
int RunBenchWindow(BenchSetup setup) {
  BenchWindow window(std::move(setup));
  // A stop signal ends the window as its close box does (every kit
  // stops, supply off), and the process as the signal asks: 128 + its number.
  StopSignals stop([&window] {
    CloseWindowsOver(window);
    window.reject();
  });
  window.exec();
  return stop.Signal() != 0 ? ExitCodeOfSignal(stop.Signal()) : 0;
}

}  // namespace

void SetUpApplication() {
  QApplication::setApplicationName(QString::fromLatin1(kAppName));
  // A style that draws push buttons in the colours the dialog gives them.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
}

int RunQuillon(int argc, char** argv) {
  std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "quillon";
  if (const auto slash = program.find_last_of("/\\"); slash != std::string::npos) program.erase(0, slash + 1);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  const ParseResult parsed = ParseCommandLine(args);
  switch (parsed.action) {
    case ParseResult::Action::Help:
      std::fputs(UsageText(program).c_str(), stdout);
      return 0;
    case ParseResult::Action::Version:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case ParseResult::Action::Error:
      std::fprintf(stderr, "%s: %s\n\n%s", program.c_str(), ShownLine(parsed.error).c_str(), UsageText(program).c_str());
      return kUsageExitCode;
    case ParseResult::Action::Run:
      break;
  }

  if (parsed.bench) {
    const BenchSetup setup{parsed.options, parsed.reportPath, parsed.simNoWait};
    if (const std::string problem = BenchSetupProblem(setup); !problem.empty()) {
      std::fprintf(stderr, "%s: %s\n", program.c_str(), ShownText(problem).c_str());
      return kUsageExitCode;
    }
    QApplication application(argc, argv);
    SetUpApplication();
    return RunBenchWindow(setup);
  }

  SteadyClock clock;
  MadeDriver choice = MakeDriver(parsed.options, clock);
  if (!choice.driver) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), ShownText(choice.error).c_str());
    return kUsageExitCode;
  }

  QApplication application(argc, argv);
  SetUpApplication();

  const Reporter reporter = MakeMessageBoxReporter();
  theApp.InitInstance({std::move(choice.driver), reporter, clock, parsed.options.kit});
  return 0;
}

}  // namespace quillon::app
