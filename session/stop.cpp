#include "session/stop.h"

namespace quillon {

std::string StopRequest::Before(const std::string& what) const {
  return cause + (bySignal ? " before '" : "; stopped before '") + what + "'";
}

}  // namespace quillon
