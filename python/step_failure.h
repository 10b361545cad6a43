#pragma once
// What an outcome that did not succeed means for a Python script: the
// exception to raise and its text, in the words quillonctl uses for the
// same outcome (cli/step_runner.cpp), so a bench log reads alike from
// either program.

#include <optional>
#include <string>

#include "chip/kit.h"
#include "chip/outcome.h"
#include "python/kit_session.h"

namespace quillon::python {

struct StepFailure {
  Failure kind = Failure::None;
  std::string error;
};

// Done gives no failure; so does BusRefused (the step went on, its messages
// say what was refused) unless strict.
StepFailure FailureOf(Result result, const Notices& notices, const std::optional<LinkFailure>& failure, Kit& kit,
                      bool strict);

// "the kit refused a bus call (Could not enable Bit-Bang mode.); the chip
// could not be reached", naming the first message that says what.
std::string RefusedText(const Notices& notices);

}  // namespace quillon::python
