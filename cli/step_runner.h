#pragma once
// Carries out the steps on one open kit, one at a time, each giving a
// report: the shared steps (chip/kit_steps.h) with quillonctl's exit codes.
// A failed write, a bus call the kit refused or a register whose reads
// never agree ends the step with exit code 1: what it read cannot be
// trusted.

#include <string>
#include <vector>

#include "chip/kit.h"
#include "chip/kit_steps.h"
#include "chip/outcome.h"
#include "cli/step_report.h"
#include "cli/steps.h"

namespace quillon::cli {

class StepRunner {
 public:
  explicit StepRunner(Kit& kit) : steps_(kit, /*refusedFails=*/true) {}

  StepReport Run(const Step& step);

 private:
  StepReport Read(const ReadStep& step);
  StepReport Program(const ProgramStep& step);
  StepReport Power(const PowerStep& step);
  StepReport DrivePin(const PinStep& step);

  KitSteps steps_;
};

// What a step's failure means for quillonctl: its exit code and its error
// line. No failure gives 0 and no text.
struct Failure {
  int exitCode = 0;
  std::string error;
};
Failure ExitFailureOf(const StepFailure& failure);

// An open or a close as quillonctl judges it.
template <typename Value>
Failure ExitFailureOf(const Outcome<Value>& outcome, Kit& kit) {
  return ExitFailureOf(FailureOf(outcome, kit));
}

// The messages worth a line of their own: those the error line does not
// already say.
std::vector<Notice> AsideFromError(const Notices& notices);

// A message on one line, with how often it came: "Could not enable
// Bit-Bang mode. (3 times)"; its detail follows on lines of its own.
std::string NoticeLine(const Notice& notice);

}  // namespace quillon::cli
