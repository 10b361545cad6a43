#pragma once
// Ctrl+C, a kill or a closed terminal during a session: the signal waits
// until the step under way has ended and the kit is closed (supply off,
// lines idle), then takes its usual course. Without this the process could
// end mid-frame with the target supply left on.

#include <memory>

namespace quillon::cli {

class DeferredStopSignals {
 public:
  DeferredStopSignals();   // holds SIGINT, SIGTERM and SIGHUP back
  ~DeferredStopSignals();  // lets them through: one that came ends the process now
  DeferredStopSignals(const DeferredStopSignals&) = delete;
  DeferredStopSignals& operator=(const DeferredStopSignals&) = delete;

  // The stop signal that has come and waits (its number), or 0.
  int Pending() const;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace quillon::cli
