#pragma once
// quillonctl with one kit: the session (session/kit_session.h) shown on
// the terminal. Each step's report goes to standard output (text or JSON,
// nothing with --quiet), its messages and error to standard error;
// everything also to the log (--log), each chip operation with -v.

#include <cstdio>
#include <functional>
#include <string>

#include "cli/invocation.h"
#include "cli/journal.h"
#include "cli/standard_output.h"
#include "link/clock.h"
#include "link/driver.h"
#include "session/kit_session.h"
#include "session/stop.h"

namespace quillon::cli {

class SessionOutput {
 public:
  SessionOutput(const Options& options, StandardOutput& out, std::FILE* err, Journal* journal = nullptr)
      : options_(options), out_(out), err_(err), journal_(journal) {}

  // "quillonctl: TEXT" on standard error.
  void Error(const std::string& text) const;
  // The step's messages the error line does not say and the error (if
  // any) on standard error, the report on standard output.
  void Step(const StepResult& report) const;
  // A line for the person watching (text output only): "run: running ...".
  void Note(const std::string& text) const;

 private:
  const Options& options_;
  StandardOutput& out_;
  std::FILE* err_;
  Journal* journal_;
};

using StopCheck = std::function<StopRequest()>;

// The exit code: the first failed step's, the open's or close's, or the stop's.
int RunSession(const Invocation& invocation, Driver& driver, Clock& clock, const SessionOutput& output,
               const StopControl& control, Journal* journal = nullptr);
int RunSession(const Invocation& invocation, Driver& driver, Clock& clock, const SessionOutput& output,
               const StopCheck& stopRequested);

}  // namespace quillon::cli
