#include "cli/quillonctl.h"

#include <csignal>
#include <memory>

#include "cli/batch_command.h"
#include "cli/config_text.h"
#include "session/exit_codes.h"
#include "cli/help_text.h"
#include "cli/input_files.h"
#include "cli/journal.h"
#include "cli/output_files.h"
#include "cli/run_stop.h"
#include "cli/session_view.h"
#include "cli/standard_output.h"
#include "cli/step_parser.h"
#include "cli/stop_signals.h"
#include "link/clock.h"
#include "link/printable_text.h"
#include "options/make_driver.h"
#include "options/user_config.h"

#ifndef QUILLON_VERSION
#define QUILLON_VERSION "0"
#endif

namespace quillon::cli {
namespace {

// A stop signal while the files were opened or read: nothing was made.
int StoppedBeforeTheKit(const ErrorLine& error, int signal) {
  error("stopped by " + SignalName(signal) + " before the kit was opened");
  return ExitCodeOfSignal(signal);
}

// Everything that holds a file lives in here, and is gone (an unfinished
// new file removed) before a stop signal ends the process.
// The arguments as a shell would take them back, for the log.
std::string CommandLine(const std::vector<std::string>& args) {
  std::string line = "quillonctl";
  for (const std::string& arg : args) {
    const bool plain = !arg.empty() && arg.find_first_of(" \t\n'\"\\$`*?[]{}()<>|&;#~") == std::string::npos;
    if (plain) {
      line += " " + arg;
      continue;
    }
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += " " + quoted + "'";
  }
  return line;
}

int RunCall(Invocation invocation, const std::vector<std::string>& args, StandardOutput& out, std::FILE* err,
            const ErrorLine& error, DeferredStopSignals& signals) {
  if (const std::string badInput = PrepareInputs(invocation); !badInput.empty()) {
    if (const int signal = signals.Pending()) return StoppedBeforeTheKit(error, signal);
    error(badInput);
    return kExitUsage;
  }
  if (invocation.action == Invocation::Action::List) {
    signals.Hold();
    return RunList(invocation, out, error, signals);
  }
  // A default from the configuration file is named with its line, as the error may be its value's.
  const std::string fromConfig =
      invocation.config ? ConfigUseText(invocation.config->path, invocation.fromConfig) : std::string();
  OutputFiles outputs = PrepareOutputs(invocation);
  if (!outputs.error.empty()) {
    if (const int signal = signals.Pending()) return StoppedBeforeTheKit(error, signal);
    error(outputs.error + (fromConfig.empty() ? "" : "\n(" + fromConfig + "; --no-config leaves the file unread)"));
    return kExitUsage;
  }
  Journal journal(err, invocation.options.verbose, outputs.log.get());
  journal.Record("", "quillonctl " QUILLON_VERSION " started: " + Outside(CommandLine(args)));
  if (!fromConfig.empty()) journal.Detail("", "configuration file: " + fromConfig);
  for (const std::string& note : outputs.notes) {
    error(note);
    journal.Record("", note);
  }
  if (invocation.options.all) {
    // Held from here: each kit's thread starts with the stop signals held.
    signals.Hold();
    const int exitCode = RunAll(invocation, std::move(outputs.report), std::move(outputs.reportLog), out, error, signals,
                                journal);
    journal.Record("", "ended with exit code " + std::to_string(exitCode));
    return exitCode;
  }

  // On a simulated kit that does not wait, time moves by the sleeps alone.
  std::unique_ptr<Clock> clock;
  if (invocation.options.simNoWait) {
    clock = std::make_unique<ManualClock>();
  } else {
    clock = std::make_unique<SteadyClock>();
  }
  // The trace file is made with the driver, and may wait for a FIFO's
  // reader; the simulated kit's state file is read and locked with it.
  MadeDriver driver = MakeDriver(invocation.options, *clock);
  if (driver.driver == nullptr) {
    if (const int signal = signals.Pending()) return StoppedBeforeTheKit(error, signal);
    error(driver.error);
    const int exitCode = driver.badTrace || driver.badStateFile ? kExitUsage : kExitLinkFailed;
    journal.Record("", "error: " + driver.error);
    journal.Record("", "ended with exit code " + std::to_string(exitCode));
    return exitCode;
  }
  // A stop signal ends the session only once the kit is closed and what
  // the driver keeps (the simulated kit's state) is written.
  signals.Hold();
  if (const int signal = signals.Pending()) return StoppedBeforeTheKit(error, signal);
  const SessionOutput output(invocation.options, out, err, &journal);
  StopControl control = ControlOf(signals, out);
  // Ctrl+C ending an untimed run is its normal end: the process exits, not by the signal.
  control.acceptInterrupt = [&signals] { signals.Accept(SIGINT); };
  int exitCode = RunSession(invocation, *driver.driver, *clock, output, control, &journal);

  if (const std::string notKept = driver.FinishError(); !notKept.empty()) {
    error(notKept);
    exitCode = exitCode == kExitDone ? kExitUsage : exitCode;
  }
  journal.Record("", "ended with exit code " + std::to_string(exitCode));
  return exitCode;
}

}  // namespace

int RunQuillonctl(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const std::string configPath = UserConfigPath();
  Invocation invocation = ParseInvocation(args, [&configPath] { return ReadUserConfig(configPath); });
  StandardOutput standardOutput(out);
  const ErrorLine error = [err](const std::string& text) { std::fprintf(err, "quillonctl: %s\n", ShownText(text).c_str()); };
  auto print = [&](const std::string& text) {
    if (standardOutput.Put(text)) return static_cast<int>(kExitDone);
    error(standardOutput.Describe());
    return static_cast<int>(kExitOutputFailed);
  };
  switch (invocation.action) {
    case Invocation::Action::Help:
      return print(UsageText());
    case Invocation::Action::Version:
      return print(VersionText());
    case Invocation::Action::Config:
      return print(FormatUserConfig(invocation.config, configPath));
    case Invocation::Action::Error:
      error(ShownLine(invocation.error) + "\n(" + invocation.errorHint + ")");
      return kExitUsage;
    case Invocation::Action::Run:
    case Invocation::Action::List:
      break;
  }
  // Caught from here on: reading and making the files may wait on a FIFO.
  DeferredStopSignals signals;
  return RunCall(std::move(invocation), args, standardOutput, err, error, signals);
}

}  // namespace quillon::cli
