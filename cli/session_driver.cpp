#include "cli/session_driver.h"

namespace quillon::cli {

SessionDriver MakeSessionDriver(const Options& options, const std::optional<SimState>& kept, Clock& clock) {
  return MakeDriver(options, clock, kept ? SimKitOf(*kept) : SimKitOptions{});
}

}  // namespace quillon::cli
