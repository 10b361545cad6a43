#include "cli/session.h"

#include "chip/kit.h"
#include "chip/printable_text.h"
#include "cli/exit_codes.h"
#include "cli/step_output.h"
#include "cli/step_runner.h"

namespace quillon::cli {
namespace {

constexpr const char* kProgram = "quillonctl";

// The open or the close as a step of its own.
StepReport KitStep(const char* step, const Outcome<>& outcome, Kit& kit) {
  StepReport report;
  report.step = step;
  report.notices = outcome.notices;
  const Failure failure = ExitFailureOf(outcome, kit);
  report.exitCode = failure.exitCode;
  report.error = failure.error;
  return report;
}

}  // namespace

void SessionOutput::Error(const std::string& text) const { std::fprintf(err_, "%s: %s\n", kProgram, text.c_str()); }

void SessionOutput::Step(const StepReport& report) const {
  for (const Notice& notice : AsideFromError(report.notices)) Error(NoticeLine(notice));
  if (report.exitCode != 0) Error(report.step + ": " + report.error);
  if (options_.quiet) return;
  const std::string text = options_.json ? FormatJson(report) : FormatText(report);
  if (!text.empty()) out_.Put(text);
}

int RunSession(const Invocation& invocation, Driver& driver, Clock& clock, const SessionOutput& output,
               const StopCheck& stopRequested) {
  Kit kit(driver, clock);
  if (const Outcome<> open = kit.Open(invocation.options.kit); !open.Succeeded()) {
    output.Step(KitStep("open", open, kit));
    kit.Close();
    return kExitLinkFailed;
  }
  int exitCode = kExitDone;
  StepRunner runner(kit);
  for (const Step& step : invocation.steps) {
    if (const StopRequest stop = stopRequested()) {
      output.Error(stop.Before(PrintableText(DescribeStep(step))));
      exitCode = stop.exitCode;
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
  // What the last step printed may have failed too: the run says so.
  if (exitCode == kExitDone) {
    if (const StopRequest stop = stopRequested()) {
      output.Error(stop.cause);
      exitCode = stop.exitCode;
    }
  }
  return exitCode;
}

}  // namespace quillon::cli
