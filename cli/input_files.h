#pragma once
// The files a call reads, read and checked before the kit is opened, so a
// bad file stops the call with no bus call at all: each program --from and
// verify --from settings file and the simulated kit's state file, each read up to 1 MiB
// (chip/small_file.h). The state file is locked first (link/file_lock.h):
// a session on it is the only one until it ends. The files it writes are
// output_files.h's.

#include <memory>
#include <optional>
#include <string>

#include "options/sim_state.h"
#include "cli/invocation.h"
#include "link/file_lock.h"

namespace quillon::cli {

struct Inputs {
  std::optional<SimState> simState;  // the kept chip, when the state file exists
  // The state file held for the whole session (from before it is read
  // until it is written back); simStateInUse when another session holds it.
  std::shared_ptr<FileLock> simStateLock;
  bool simStateInUse = false;
  std::string error;  // the first bad file, naming it (and its line and field)
};

// Fills each ProgramStep's and VerifyStep's settings from its file.
Inputs PrepareInputs(Invocation& invocation);

}  // namespace quillon::cli
