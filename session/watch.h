#pragma once
// A production loop: the kits there when it starts are run first, then
// each kit once each time it is plugged in, until a stop comes or enough
// kits have finished. A kit is known by its USB path, so clone boards that
// share a serial number count apart; one pulled out and plugged in again
// runs again. The driver's list is asked about once a second; listing
// never opens a kit, so it never disturbs one being programmed. Each kit
// runs on a thread of its own, as on a bench, opened by its USB path.

#include <cstddef>
#include <functional>
#include <vector>

#include "session/bench.h"

namespace quillon {

// What a production loop tells whoever shows it, beside a bench's news.
class WatchView : public BenchView {
 public:
  // A kit was plugged in (or was there at the start): it runs as slot, the
  // next one; KitView(slot) and Done(slot) follow on its thread.
  virtual void Arrived(std::size_t slot, const BatchTarget& target) = 0;
};

struct WatchPlan {
  // The driver's list, on the loop's thread.
  std::function<KitList()> listKits;
  int pollMs = 1000;
  // The loop ends once this many kits have been plugged in and finished
  // (0: no end of its own, only a stop).
  std::size_t most = 0;
};

// The records of every kit that ran, in the order they were plugged in.
// A stop (plan.control) ends the loop; kits still running stop before their
// next step, as in a bench.
std::vector<KitRecord> RunWatch(const BatchPlan& plan, const WatchPlan& watch, WatchView& view);

}  // namespace quillon
