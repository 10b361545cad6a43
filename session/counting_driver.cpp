/*
 * Wraps the five bus entry points a driver loads so that each call raises one counter, read
 * through Calls(); the rest of the load's outcome passes through as it came.
 */
#include "session/counting_driver.h"

#include <utility>

namespace quillon {
namespace {

// The entry point, counting each call; a missing one stays missing.
template <typename Result, typename... Args>
std::function<Result(Args...)> Counted(std::function<Result(Args...)> call, long& calls) {
  if (!call) return call;
  // The counter is captured by reference, so the driver must outlive the entry points it hands
  // out.
  return [call = std::move(call), &calls](Args... args) {
    ++calls;
    return call(args...);
  };
}

}  // namespace

LoadOutcome CountingDriver::Load() {
  LoadOutcome outcome = ForwardingDriver::Load();
  EntryPoints& e = outcome.entries;
  e.FT_Write = Counted(std::move(e.FT_Write), calls_);
  e.FT_Read = Counted(std::move(e.FT_Read), calls_);
  e.FT_Purge = Counted(std::move(e.FT_Purge), calls_);
  e.FT_SetBitMode = Counted(std::move(e.FT_SetBitMode), calls_);
  e.FT_GetBitMode = Counted(std::move(e.FT_GetBitMode), calls_);
  return outcome;
}

}  // namespace quillon
