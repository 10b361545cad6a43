#pragma once
// A step's report for people (one line, "read: part=ZT7410C counter=1K
// ...") or for programs (one JSON object on one line, names and numbers).

#include <string>

#include "chip/kit_steps.h"

namespace quillon::cli {

// The line for standard output (empty for a step that failed before it
// had anything to show).
std::string FormatText(const StepResult& report);

// One line of JSON, with "error" and "exit_code" for a failed step.
std::string FormatJson(const StepResult& report);

}  // namespace quillon::cli
