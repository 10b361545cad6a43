#include "session/watch.h"

#include <deque>
#include <set>
#include <string>
#include <thread>

namespace quillon {
namespace {

// How the loop knows a kit: its USB path, or (a driver that gives none)
// its serial number and index.
std::string KeyOf(const KitEntry& kit) {
  return kit.usbPath.empty() ? kit.serial + "#" + std::to_string(kit.index) : kit.usbPath;
}

}  // namespace

std::vector<KitRecord> RunWatch(const BatchPlan& plan, const WatchPlan& watch, WatchView& view) {
  BatchPlan each = plan;
  each.byUsbPath = true;
  // Deques: a kit's thread keeps its target and record by reference.
  std::deque<BatchTarget> targets;
  std::deque<KitRecord> records;
  std::vector<std::thread> threads;
  std::set<std::string> present;
  while (!plan.control.check()) {
    const KitList list = watch.listKits();
    // A listing that failed changes nothing: the kits stay as they were.
    if (list.available) {
      std::set<std::string> now;
      const std::vector<BatchTarget> listed = TargetsOf(list);
      for (std::size_t i = 0; i < list.kits.size(); ++i) {
        const std::string key = KeyOf(list.kits[i]);
        now.insert(key);
        if (present.count(key) != 0 || (watch.most != 0 && targets.size() == watch.most)) continue;
        const std::size_t slot = targets.size();
        targets.push_back(listed[i]);
        records.emplace_back();
        view.Arrived(slot, targets.back());
        threads.emplace_back(RunKit, slot, std::cref(targets.back()), std::cref(each), std::ref(view),
                             std::ref(records.back()));
      }
      present = std::move(now);
    }
    if (watch.most != 0 && targets.size() == watch.most) break;
    if (plan.control.wait(watch.pollMs)) break;
  }
  for (std::thread& thread : threads) thread.join();
  return {records.begin(), records.end()};
}

}  // namespace quillon
