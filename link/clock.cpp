#include "link/clock.h"

#include <chrono>
#include <thread>

namespace quillon {

std::int64_t SteadyClock::NowMicros() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::SleepMs(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ManualClock::SleepMs(int milliseconds) {
  if (milliseconds <= 0) return;
  now_ += static_cast<std::int64_t>(milliseconds) * 1000;
  slept_ms_ += milliseconds;
}

}  // namespace quillon
