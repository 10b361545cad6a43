#include "cli/quillonctl.h"

#include <memory>

#include "chip/kit.h"
#include "cli/batch_command.h"
#include "cli/exit_codes.h"
#include "cli/help_text.h"
#include "cli/input_files.h"
#include "cli/session_driver.h"
#include "cli/step_output.h"
#include "cli/step_parser.h"
#include "cli/step_runner.h"
#include "cli/stop_signals.h"
#include "link/clock.h"

namespace quillon::cli {
namespace {

constexpr const char* kProgram = "quillonctl";

class Output {
 public:
  Output(const Options& options, std::FILE* out, std::FILE* err) : options_(options), out_(out), err_(err) {}

  void Error(const std::string& text) const { std::fprintf(err_, "%s: %s\n", kProgram, text.c_str()); }

  // The step's messages the error line does not say and the error (if any)
  // on standard error, the report on standard output.
  void Step(const StepReport& report) const {
    for (const Notice& notice : AsideFromError(report.notices)) Error(NoticeLine(notice));
    if (report.exitCode != 0) Error(report.step + ": " + report.error);
    if (options_.quiet) return;
    const std::string text = options_.json ? FormatJson(report) : FormatText(report);
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
  }

 private:
  const Options& options_;
  std::FILE* out_;
  std::FILE* err_;
};

// The open or the close as a step of its own.
StepReport KitStep(const char* step, const Outcome<>& outcome, Kit& kit) {
  StepReport report;
  report.step = step;
  report.notices = outcome.notices;
  const Failure failure = FailureOf(outcome, kit);
  report.exitCode = failure.exitCode;
  report.error = failure.error;
  return report;
}

// The session: the kit open, the steps in order, the kit closed. A refused
// bus call while opening or closing fails the run as it fails a step.
int RunSession(const Invocation& invocation, Driver& driver, Clock& clock, const Output& output,
               const DeferredStopSignals& signals) {
  Kit kit(driver, clock);
  if (const Outcome<> open = kit.Open(invocation.options.kit); !open.Succeeded()) {
    output.Step(KitStep("open", open, kit));
    kit.Close();
    return kExitLinkFailed;
  }
  int exitCode = kExitDone;
  StepRunner runner(kit);
  for (const Step& step : invocation.steps) {
    if (const int signal = signals.Pending(); signal != 0) {
      // The shell's code for a signal, should it be ignored and never end us.
      output.Error("stopped by a signal before '" + DescribeStep(step) + "'");
      exitCode = 128 + signal;
      break;
    }
    const StepReport report = runner.Run(step);
    output.Step(report);
    exitCode = report.exitCode;
    if (exitCode != kExitDone) break;
  }
  if (const Outcome<> close = kit.Close(); close.linkFailure || close.refusedCalls > 0) {
    output.Step(KitStep("close", close, kit));
    if (exitCode == kExitDone) exitCode = kExitLinkFailed;
  }
  return exitCode;
}

}  // namespace

int RunQuillonctl(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Invocation invocation = ParseInvocation(args);
  const Output output(invocation.options, out, err);
  switch (invocation.action) {
    case Invocation::Action::Help:
      std::fputs(UsageText().c_str(), out);
      return kExitDone;
    case Invocation::Action::Version:
      std::fputs(VersionText().c_str(), out);
      return kExitDone;
    case Invocation::Action::Error:
      output.Error(invocation.error + "\n(quillonctl --help lists the steps and options)");
      return kExitUsage;
    case Invocation::Action::Run:
    case Invocation::Action::List:
      break;
  }
  const Inputs inputs = PrepareInputs(invocation);
  if (!inputs.error.empty()) {
    output.Error(inputs.error);
    return kExitUsage;
  }

  const ErrorLine error = [&output](const std::string& text) { output.Error(text); };
  if (invocation.action == Invocation::Action::List) return RunList(invocation, inputs, out, error);

  // A stop signal ends the process only once the kit is closed and the
  // simulated kit's state is kept.
  const DeferredStopSignals signals;
  if (invocation.options.all) return RunAll(invocation, inputs, out, error, signals);

  // On a simulated kit that does not wait, time moves by the sleeps alone.
  std::unique_ptr<Clock> clock;
  if (invocation.options.simNoWait) {
    clock = std::make_unique<ManualClock>();
  } else {
    clock = std::make_unique<SteadyClock>();
  }
  SessionDriver driver = MakeSessionDriver(invocation.options, inputs.simState, *clock);
  if (driver.driver == nullptr) {
    output.Error(driver.error);
    return driver.badTrace ? kExitUsage : kExitLinkFailed;
  }
  const int exitCode = RunSession(invocation, *driver.driver, *clock, output, signals);

  if (driver.sim && !invocation.options.simStatePath.empty()) {
    std::string error;
    if (!SaveSimState(invocation.options.simStatePath, StateOf(*driver.sim), driver.sim->Counts().writes, error)) {
      output.Error("--sim-state: " + error);
      return exitCode == kExitDone ? kExitUsage : exitCode;
    }
  }
  return exitCode;
}

}  // namespace quillon::cli
