#include "cli/session_driver.h"

#include <utility>

#include "options/driver_table.h"
#include "link/trace_driver.h"
#include "options/sim_bench_text.h"

namespace quillon::cli {

SimBench MakeSimBench(const SimSetup& setup, const std::optional<SimState>& kept) {
  SimBench bench;
  bench.latencyMicros = setup.latencyMicros;
  const SimKitOptions base = MakeSimKitOptions(setup, kept);
  if (!setup.SeveralKits()) {
    bench.kits.push_back(base);
    return bench;
  }
  AddNumberedSimKits(bench, setup.kits, base);
  for (const std::string& text : setup.kitTexts) ApplySimKitText(text, bench, base);  // checked by the parser
  return bench;
}

SessionDriver MakeSessionDriver(const Options& options, const std::optional<SimState>& kept, Clock& clock) {
  SessionDriver made;
  if (options.driver == "sim") {
    made.sim = std::make_unique<SimKit>(MakeSimBench(options.sim, kept), clock);
    made.driver = made.sim.get();
  } else {
    MadeDriver table = MakeDriver(options.driver, DriverSettings{clock});
    if (!table.driver) {
      made.error = table.error;
      return made;
    }
    made.owned = std::move(table.driver);
    made.driver = made.owned.get();
  }
  if (options.tracePath.empty()) return made;

  std::unique_ptr<TraceDriver> trace =
      made.sim ? TraceDriver::Create(*made.sim, clock, options.tracePath, made.error)
               : TraceDriver::Create(std::move(made.owned), clock, options.tracePath, made.error);
  made.driver = trace.get();
  made.badTrace = trace == nullptr;
  made.owned = std::move(trace);
  return made;
}

}  // namespace quillon::cli
