#pragma once
// A step's failure as the module raises it: the text is quillonctl's for
// the same failure, so a bench log reads alike from either program.

#include "chip/kit_steps.h"

namespace quillon::python {

// A driver that could not be loaded carries the binding's own messages
// (which library, which entry point) before its text.
StepResult WithLibraryMessages(StepResult result);

}  // namespace quillon::python
