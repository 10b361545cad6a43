#pragma once
// quillonctl's exit codes, as --help and the manual page list them.

namespace quillon::cli {

enum ExitCode : int {
  kExitDone = 0,
  kExitLinkFailed = 1,    // no library, no kit, a failed write, the kit refused the bus, reads never agree
  kExitUsage = 2,         // a bad argument or a bad settings file
  kExitVerifyFailed = 3,  // read back differs from what was programmed
  kExitNoInternalCap = 4, // trim on a part without the internal capacitor
};

}  // namespace quillon::cli
