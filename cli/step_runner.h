#pragma once
// Carries out the steps on one open kit, one at a time, each giving a
// report. A step that needs the chip switches the supply on first when it
// is off. A failed write, a bus call the kit refused or a register whose
// reads never agree ends the step with exit code 1: what it read cannot be
// trusted.

#include <optional>
#include <string>
#include <string_view>

#include "chip/kit.h"
#include "chip/outcome.h"
#include "cli/step_report.h"
#include "cli/steps.h"

namespace quillon::cli {

class StepRunner {
 public:
  explicit StepRunner(Kit& kit) : kit_(kit) {}

  StepReport Run(const Step& step);

 private:
  StepReport Read(const ReadStep& step);
  StepReport Program(const ProgramStep& step);
  StepReport Trim(const TrimStep& step);
  StepReport TrimRead();
  StepReport Power(const PowerStep& step);
  StepReport DrivePin(const PinStep& step);

  // Takes an operation's outcome into the report: its messages, and when it
  // did not succeed, the step's exit code and error. False: the step failed.
  template <typename Value>
  bool Take(StepReport& report, const Outcome<Value>& outcome);
  // A register read that ended without two reads alike fails the step.
  bool Settled(StepReport& report, const RegisterRead& read);
  bool EnsureSupply(StepReport& report);
  // Reads the configuration register into the report; empty when the step
  // has failed (the report says why).
  std::optional<RegisterRead> ReadConfig(StepReport& report);
  void ProgramTrim(int value, StepReport& report);

  Kit& kit_;
  std::optional<bool> internalCap_;  // known once a read has told the part
};

// The link failure as one line: the message and the driver's own account.
std::string DescribeLinkFailure(const LinkFailure& failure, std::string_view driverName);

// What an outcome that did not succeed means for quillonctl: its exit code
// and its error line. Done gives 0 and no text.
struct Failure {
  int exitCode = 0;
  std::string error;
};
template <typename Value>
Failure FailureOf(const Outcome<Value>& outcome, Kit& kit);
Failure FailureOf(Result result, const Notices& notices, const std::optional<LinkFailure>& failure, Kit& kit);

template <typename Value>
Failure FailureOf(const Outcome<Value>& outcome, Kit& kit) {
  return FailureOf(outcome.result, outcome.notices, outcome.linkFailure, kit);
}

// The messages worth a line of their own: those the error line does not
// already say.
std::vector<Notice> AsideFromError(const Notices& notices);

// A message on one line, with how often it came: "Could not enable
// Bit-Bang mode. (3 times)"; its detail follows on lines of its own.
std::string NoticeLine(const Notice& notice);

}  // namespace quillon::cli
