#pragma once
// The files a call writes, made before the kit is opened, so that a path
// that cannot be written (a read-only folder, a dangling link into nowhere,
// a name too long) stops the call with no bus call at all: each read
// --save file, the --report and the --sim-state file get their new file
// now (link/kept_file.h), beside the path they will replace once complete.
// The --log file is opened for appending, and the --backup folder checked.
// A file the call reads is never one it writes, and no two outputs write
// the same file.

#include <memory>
#include <string>

#include "cli/append_log.h"
#include "cli/steps.h"
#include "link/kept_file.h"

namespace quillon::cli {

struct OutputFiles {
  std::unique_ptr<KeptFile> report;    // --report
  std::unique_ptr<KeptFile> simState;  // --sim-state
  std::unique_ptr<AppendLog> log;      // --log: appended to as the call goes
  std::string error;                   // the first bad path, naming it and why
};

// Refuses an output path that is also an input path (the same file, by the
// file system's identity where it exists, else by its normalised path) or
// that another output names too; then creates the new files, first those
// that may wait for their other end (FIFOs), which a stop signal
// interrupts. The --save files go into their steps (ReadStep::saveTo). The
// trace is made with the driver (options/make_driver.h), after these; it is
// only checked against them here.
OutputFiles PrepareOutputs(Invocation& invocation);

}  // namespace quillon::cli
