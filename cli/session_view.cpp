#include "cli/session_view.h"

#include "cli/step_output.h"
#include "link/printable_text.h"
#include "session/exit_codes.h"
#include "session/step_runner.h"

namespace quillon::cli {
namespace {

constexpr const char* kProgram = "quillonctl";

std::string RunNote(const RunStep& run, const std::string& pins) {
  return "run: the kit runs " + std::string(run.duration ? "for " + run.durationText + " (Ctrl+C ends it early)"
                                                         : "until Ctrl+C") +
         ": " + pins + "\n";
}

// The session as the terminal shows it.
class TerminalView final : public SessionView {
 public:
  TerminalView(const SessionOutput& output, Journal* journal) : output_(output), journal_(journal) {}

  void RunBegins(const RunStep& run, const std::string& pins) override { output_.Note(RunNote(run, pins)); }
  void StepDone(const StepResult& report, const Step*) override { output_.Step(report); }
  void Stopped(const std::string& text) override { output_.Error(text); }
  bool WantsOperations() const override { return journal_ != nullptr && journal_->Active(); }
  void Operation(const OperationNote& note, long busCalls) override {
    journal_->Detail("", OperationLine(note, busCalls));
  }

 private:
  const SessionOutput& output_;
  Journal* journal_;
};

}  // namespace

void SessionOutput::Error(const std::string& text) const {
  std::fprintf(err_, "%s: %s\n", kProgram, ShownText(text).c_str());
  if (journal_ != nullptr) journal_->Record("", "error: " + text);
}

void SessionOutput::Step(const StepResult& report) const {
  for (const Notice& notice : AsideFromError(report.notices)) Error(NoticeLine(notice));
  if (report.Failed()) Error(report.step + ": " + report.failure.text);
  const std::string text = FormatText(report);
  if (journal_ != nullptr && !text.empty()) journal_->Record("", text.substr(0, text.size() - 1));
  if (options_.quiet) return;
  const std::string shown = options_.json ? FormatJson(report) : text;
  if (!shown.empty()) out_.Put(shown);
}

void SessionOutput::Note(const std::string& text) const {
  if (journal_ != nullptr) journal_->Record("", text.substr(0, text.find_last_not_of('\n') + 1));
  if (options_.quiet || options_.json) return;
  out_.Put(text);
}

int RunSession(const Invocation& invocation, Driver& driver, Clock& clock, const SessionOutput& output,
               const StopCheck& stopRequested) {
  StopControl control;
  control.check = stopRequested;
  control.wait = [&stopRequested](int) { return stopRequested(); };
  return RunSession(invocation, driver, clock, output, control);
}

int RunSession(const Invocation& invocation, Driver& driver, Clock& clock, const SessionOutput& output,
               const StopControl& control, Journal* journal) {
  const Options& options = invocation.options;
  SessionSettings settings;
  settings.dryRun = options.dryRun;
  settings.before = options.json;
  settings.realWait = !options.simNoWait;
  settings.backupDir = options.backupDir;
  TerminalView view(output, journal);
  KitSession session(driver, clock, settings, control, view);
  RunSteps(session, options.kit, invocation.steps);
  int exitCode = session.Record().exitCode;
  // What the last step printed may have failed too: the run says so.
  if (exitCode == kExitDone) {
    if (const StopRequest stop = control.check()) {
      output.Error(stop.cause);
      exitCode = stop.exitCode;
    }
  }
  return exitCode;
}

}  // namespace quillon::cli
