#pragma once
// The files a call writes, checked before the kit is opened, so that a
// path that cannot be written (a read-only folder, a dangling link into
// nowhere, a name too long) stops the call with no bus call at all: each
// read --save file and the --report is a kept file (link/kept_file.h),
// whose new file beside the path is made once its contents are ready; a
// FIFO or device is opened now. The --log file is
// opened for appending, and the --backup folder checked. A file the call
// reads is never one it writes, and no two outputs write the same file
// (the --sim-state file, which the simulated driver reads and writes, and
// the --trace are named here too, and checked with the driver).

#include <memory>
#include <string>
#include <vector>

#include "link/append_log.h"
#include "cli/invocation.h"
#include "link/kept_file.h"

namespace quillon::cli {

struct OutputFiles {
  std::unique_ptr<KeptFile> report;    // --report
  std::unique_ptr<AppendLog> log;      // --log: appended to as the call goes
  std::unique_ptr<AppendLog> reportLog;  // --report of --watch: each record appended as it comes
  std::string error;                   // the first bad path, naming it and why
  // What the user should know before the call goes on: where the records
  // of a batch that did not finish are, beside the --report path.
  std::vector<std::string> notes;
};

// Refuses an output path that is also an input path (the same file, by the
// file system's identity where it exists, else by its normalised path) or
// that another output names too; then checks each kept file (a new file
// made beside it and removed at once), first opening those that may wait
// for their other end (FIFOs), which a stop signal interrupts. The --save
// files go into their steps (ReadStep::saveTo). The
// trace and the --sim-state file are made with the driver
// (options/make_driver.h), after these; they are only checked against them
// here.
OutputFiles PrepareOutputs(Invocation& invocation);

}  // namespace quillon::cli
