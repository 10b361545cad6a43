#pragma once
// The simulated kit of quillonctl's --sim-state FILE. The file is locked
// (link/file_lock.h) from before it is read until the driver is gone, so a
// second session on it finds the kit in use, as a real kit that another
// program has open. It is read and checked completely, and its path
// checked for writing, when the driver is made: before the kit is opened.
// When the session finishes (Driver::Finish, at the close) what the kit
// holds then is written over it as a kept file (link/kept_file.h).

#include <memory>
#include <optional>
#include <string>

#include "link/file_lock.h"
#include "link/forwarding_driver.h"
#include "link/kept_file.h"
#include "options/sim_state.h"
#include "sim/sim_kit.h"

namespace quillon {

// The state file, taken for one session.
struct SimStateFile {
  std::optional<SimState> kept;     // the chip it kept; empty when it holds none yet
  bool inUse = false;               // another session holds it: nothing here to read or write
  std::unique_ptr<FileLock> lock;   // null for a path that is no regular file
  std::unique_ptr<KeptFile> file;   // where the state goes at the finish; null while in use
};

// Locks, reads and checks the file. False, and error naming the option and
// the file, when it cannot be used.
bool TakeSimStateFile(const std::string& path, SimStateFile& taken, std::string& error);

class SimStateDriver final : public ForwardingDriver {
 public:
  // kit: the simulated kit within inner, whose state is kept.
  SimStateDriver(std::unique_ptr<Driver> inner, const SimKit& kit, SimStateFile file);

  // The session is over: the kit's state is written, once.
  void Finish() override;

  // Why the state could not be written; empty when it was, or is not due yet.
  const std::string& KeepError() const { return error_; }

 private:
  const SimKit& kit_;
  SimStateFile file_;
  bool written_ = false;
  std::string error_;
};

}  // namespace quillon
