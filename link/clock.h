#pragma once
// Time as the link sees it: the millisecond sleeps of the protocol and a
// monotonic time stamp. The simulated chip and the bus trace read the same
// clock, so a test can run on a manual clock and never wait for real.

#include <cstdint>

namespace quillon {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowMicros() const = 0;
  virtual void SleepMs(int milliseconds) = 0;  // 0 or less: no wait
};

class SteadyClock final : public Clock {
 public:
  std::int64_t NowMicros() const override;
  void SleepMs(int milliseconds) override;
};

// Time moves only when someone sleeps or advances it.
class ManualClock final : public Clock {
 public:
  std::int64_t NowMicros() const override { return now_; }
  void SleepMs(int milliseconds) override;
  void AdvanceMicros(std::int64_t micros) { now_ += micros; }
  std::int64_t SleptMs() const { return slept_ms_; }

 private:
  std::int64_t now_ = 0;
  std::int64_t slept_ms_ = 0;
};

}  // namespace quillon
