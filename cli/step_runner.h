#pragma once
// Carries out the steps on one open kit, one at a time, each giving a
// report. A step that needs the chip switches the supply on first when it
// is off. A failed write, a bus call the kit refused (the reporter shows
// its message) or a register whose reads never agree ends the step with
// exit code 1: what it read cannot be trusted.

#include <optional>
#include <string>

#include "chip/kit.h"
#include "cli/step_report.h"
#include "cli/steps.h"

namespace quillon::cli {

// The latest message the lower layers showed: a refused bus call's words.
struct MessageLog {
  std::string last;
};

class StepRunner {
 public:
  StepRunner(Kit& kit, const MessageLog& log) : kit_(kit), log_(log) {}

  StepReport Run(const Step& step);

 private:
  StepReport Read(const ReadStep& step);
  StepReport Program(const ProgramStep& step);
  StepReport Trim(const TrimStep& step);
  StepReport TrimRead();
  StepReport Power(const PowerStep& step);
  StepReport DrivePin(const PinStep& step);

  void EnsureSupply();
  // Reads the configuration register into the report; false when the step
  // has failed (the report says why).
  bool ReadConfig(StepReport& report);
  // The exit code and message of a chip result other than Done.
  bool Failed(StepReport& report, ChipResult result);
  // A failed write or a refused bus call during the step.
  bool BusFailed(StepReport& report);
  // Programs the trim and puts its read-back (or why not) into the report;
  // the chip's result, or nothing when the step has failed for another
  // reason (the report says why).
  std::optional<ChipResult> ProgramTrim(int value, StepReport& report);
  // The latest register read ended without two reads that agree.
  bool Unsettled(StepReport& report);

  Kit& kit_;
  const MessageLog& log_;
  int failedCallsBefore_ = 0;  // the pin driver's count when the step began
  bool partKnown_ = false;
};

// The link failure as one line: the message and the driver's own account.
std::string DescribeLinkFailure(Kit& kit);

}  // namespace quillon::cli
