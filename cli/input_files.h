#pragma once
// The files a call reads, read and checked before the kit is opened, so a
// bad file stops the call with no bus call at all: each program --from and
// verify --from settings file, each read up to 1 MiB (chip/small_file.h).
// The simulated kit's state file is the driver's (options/make_driver.h),
// the files it writes output_files.h's.

#include <string>

#include "cli/invocation.h"

namespace quillon::cli {

// Fills each ProgramStep's and VerifyStep's settings from its file. Empty,
// or the first bad file, naming it (and its line and field).
std::string PrepareInputs(Invocation& invocation);

}  // namespace quillon::cli
