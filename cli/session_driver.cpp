#include "cli/session_driver.h"

namespace quillon::cli {

SessionDriver MakeSessionDriver(const Options& options, const std::optional<SimState>& kept, Clock& clock,
                                bool inUse) {
  SimKitOptions start = kept ? SimKitOf(*kept) : SimKitOptions{};
  start.inUse = inUse;
  return MakeDriver(options, clock, start);
}

}  // namespace quillon::cli
