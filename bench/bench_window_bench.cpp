// The bench window's Program All on simulated kits with 1 ms of modelled
// USB latency per bus call: 64 kits against one, through the window's own
// logic, with this thread standing in for the window's: it takes in what
// the kits left each time it is woken (or every 10 ms), as a window's event
// loop does. The kits wait on the bus nearly all the time, so 64 should take
// hardly longer than one. longest_refresh_ms is the longest the window's
// thread was kept from its events by the logic: the event loop's stall.
//
//   quillon_bench_window_bench [--benchmark_repetitions=N]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "bench_panel/bench_panel.h"
#include "options/kit_options.h"

namespace {

using Clock = std::chrono::steady_clock;

// A window's thread, reduced to what it does for the bench: wait for a
// wake, then refresh.
class LoopHost final : public quillon::BenchHost {
 public:
  void Wake() override {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      woken_ = true;
    }
    wake_.notify_one();
  }
  void WaitForWake() {
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait_for(hold, std::chrono::milliseconds(10), [this] { return woken_; });
    woken_ = false;
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool woken_ = false;
};

void ProgramAll(benchmark::State& state) {
  const int kits = static_cast<int>(state.range(0));
  quillon::KitOptions options;
  options.driver = "sim";
  quillon::ReadKitOption("--sim-kits", std::to_string(kits), options);
  quillon::ReadKitOption("--sim-latency-us", "1000", options);
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LoopHost host;
    quillon::BenchPanel bench(quillon::BenchSetup{options, {}, false, 1000}, host);
    bench.ListNow();
    bench.Refresh();
    if (static_cast<int>(bench.Rows().size()) != kits) state.SkipWithError("the kits were not listed");
    state.ResumeTiming();
    if (bench.ProgramAll({}, quillon::ProgramChoice{}).Failed()) state.SkipWithError("Program All did not start");
    do {
      host.WaitForWake();
      const auto start = Clock::now();
      bench.Refresh();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    } while (bench.Busy());
    state.PauseTiming();
    for (const quillon::BenchRow& row : bench.Rows()) {
      if (row.phase != quillon::KitPhase::Verified) state.SkipWithError("a kit was not verified");
    }
    state.ResumeTiming();
  }
  state.counters["longest_refresh_ms"] = longest;
}

BENCHMARK(ProgramAll)->Arg(1)->Arg(64)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
