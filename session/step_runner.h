#pragma once
// Carries out the steps on one open kit, one at a time, each giving a
// result: the shared steps (chip/kit_steps.h) and what the session adds.
// A failed write, a bus call the kit refused or a register whose reads
// never agree ends the step with exit code 1: what it read cannot be
// trusted.
//
// In a dry run nothing reaches the chip's registers: program and trim read
// what the chip holds and report what they would write, the supply, pin
// and run steps what they would do; the reads run as ever.

#include <optional>
#include <string>
#include <vector>

#include "chip/kit.h"
#include "chip/kit_steps.h"
#include "chip/outcome.h"
#include "session/stop.h"
#include "session/steps.h"

namespace quillon {

struct RunnerSettings {
  bool dryRun = false;
  // A step that writes reports what the chip held before it (read first
  // when this session does not know yet).
  bool before = false;
  // A timed run waits for real; false (--sim-no-wait): on the kit's clock.
  bool realWait = true;
  // A bus call the kit refuses fails the step; false: the step goes on.
  bool strict = true;
  // What a run waits for; the steps never ask otherwise.
  const StopControl* stop = nullptr;
};

class StepRunner {
 public:
  explicit StepRunner(Kit& kit, RunnerSettings settings = {});

  StepResult Run(const Step& step);

  // Everything the chip holds (configuration and, on a ZT7410C, trim),
  // as the step "read": what a batch records before its steps.
  StepResult ReadSettings();
  // --backup: the chip's settings saved in folder as a settings file named
  // by the serial number and the time (chip/backup_file.h); the step
  // "backup" with the path, or its failure (exit code 2 when the file
  // cannot be written).
  StepResult Backup(const std::string& folder, const std::string& serial);

  // Each chip operation from now on, as it ends.
  void Observe(OperationObserver observer) { steps_.Observe(std::move(observer)); }
  // What the chip holds, as far as this session knows.
  const std::optional<ChipHeld>& Known() const { return known_; }
  // "supply on, Reset-B high, Trig-B high"
  std::string Pins();

 private:
  StepResult Read(const ReadStep& step);
  StepResult Program(const ProgramStep& step);
  StepResult Trim(const TrimStep& step);
  StepResult Verify(const VerifyStep& step);
  StepResult Power(const PowerStep& step);
  StepResult DrivePin(const PinStep& step);
  StepResult KeepRunning(const RunStep& step);
  // What the step would do, in a dry run of a supply, pin or run step.
  StepResult WouldDo(const Step& step);
  void Learn(const StepResult& result);

  KitSteps steps_;
  RunnerSettings settings_;
  std::optional<ChipHeld> known_;
};

// The messages worth a line of their own: those the error line does not
// already say.
std::vector<Notice> AsideFromError(const Notices& notices);

// A message on one line, with how often it came: "Could not enable
// Bit-Bang mode. (3 times)"; its detail follows on lines of its own.
std::string NoticeLine(const Notice& notice);

}  // namespace quillon
