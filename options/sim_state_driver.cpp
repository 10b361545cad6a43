/*
 * Ties a simulated kit's state file to the life of a driver. TakeSimStateFile fills a SimStateFile
 * with the lock, the state read and the file to write to; SimStateDriver then owns it and writes
 * the kit's registers at Finish.
 */
#include "options/sim_state_driver.h"

#include <utility>

namespace quillon {

bool TakeSimStateFile(const std::string& path, SimStateFile& taken, std::string& error) {
  std::string why;
  switch (FileLock::Take(path, taken.lock, why)) {
    case FileLock::Taken::Held:
      break;
    case FileLock::Taken::HeldElsewhere:
      // Another session has the simulated kit: its open fails, and nothing
      // of this one touches the state.
      taken.inUse = true;
      return true;
    case FileLock::Taken::Failed:
      error = "--sim-state: " + why;
      return false;
  }
  // Read only once the lock is held, so another session that takes the same lock cannot write
  // between this read and the save.
  SimStateLoad loaded = LoadSimState(path);
  if (!loaded.error.empty()) {
    error = "--sim-state: " + loaded.error;
    return false;
  }
  taken.kept = loaded.state;
  taken.file = KeptFile::Create(path, why, KeptFile::Leftovers::Remove);
  if (!taken.file) {
    error = "--sim-state: " + why;
    return false;
  }
  return true;
}

SimStateDriver::SimStateDriver(std::unique_ptr<Driver> inner, const SimKit& kit, SimStateFile file)
    : ForwardingDriver(std::move(inner)), kit_(kit), file_(std::move(file)) {}

void SimStateDriver::Finish() {
  ForwardingDriver::Finish();
  if (written_ || !file_.file) return;
  // Set before the save, so a save that failed is not tried again by a second Finish; its reason
  // stays in error_.
  written_ = true;
  std::string why;
  if (!SaveSimState(*file_.file, StateOf(kit_), kit_.Counts().writes, why)) error_ = "--sim-state: " + why;
}

}  // namespace quillon
