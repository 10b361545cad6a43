#pragma once
// A shared step's failure (chip/kit_steps.h) as the module raises it: the
// exception class for its kind, and its text, which is quillonctl's for
// the same failure, so a bench log reads alike from either program.

#include "chip/kit_steps.h"
#include "python/kit_session.h"

namespace quillon::python {

// The failure for the module; a driver that could not be loaded carries
// the binding's own messages (which library, which entry point) before it.
StepResult ResultOf(StepValues values);

}  // namespace quillon::python
