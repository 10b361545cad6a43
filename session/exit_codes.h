#pragma once
// quillonctl's exit codes, as --help and the manual page list them.

#include "chip/kit_steps.h"

namespace quillon {

enum ExitCode : int {
  kExitDone = 0,
  kExitLinkFailed = 1,    // no library, no kit, a failed write, the kit refused the bus, reads never agree
  kExitUsage = 2,         // a bad argument, a bad settings file, a file that cannot be written
  kExitVerifyFailed = 3,  // read back differs from what was programmed
  kExitNoInternalCap = 4, // trim on a part without the internal capacitor
  kExitOutputFailed = 5,  // standard output could not be written (a full disk, /dev/full)
};

// A run stopped by a signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, ...)
// ends by that signal once the kit is closed, so a shell sees 128 + its
// number: 130, 143, 129, 141, 131, ... A batch's records say 128 + the
// number for the kits it stopped.
constexpr int ExitCodeOfSignal(int signal) { return 128 + signal; }

// What a step's failure means for quillonctl and the records: 0 for none.
int ExitCodeOf(const StepFailure& failure);

}  // namespace quillon
