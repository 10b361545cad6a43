// What the bus trace adds per call: the simulated kit alone, then through
// the trace, which writes and flushes one step per call to a file. The bar
// is "small next to a USB transaction" (about 1 ms for a single-byte write
// on a full-speed bus). Time stamps come from the steady clock, as in the
// panel. Not a test: run it by hand (build-*/tests/trace/trace_bench).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "chip/frames.h"
#include "link/clock.h"
#include "link/trace_driver.h"
#include "sim/sim_kit.h"
#include "tests/support/bus_chain.h"

namespace quillon {
namespace {

const std::string kPath = "/tmp/quillon-trace-bench.vcd";

void PerCall(benchmark::State& state, int callsPerIteration) {
  state.counters["per_call"] = benchmark::Counter(
      static_cast<double>(callsPerIteration),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The kit's entry points, traced or not, with the device open in bit-bang mode.
struct Board {
  SteadyClock clock;
  SimKit kit{SimKitOptions{}, clock};
  std::unique_ptr<TraceDriver> trace;
  EntryPoints e;
  FT_HANDLE h = nullptr;

  explicit Board(bool traced) {
    std::string error;
    if (traced) trace = TraceDriver::Create(kit, clock, kPath, error);
    e = traced ? trace->Load().entries : kit.Load().entries;
    e.FT_Open(0, &h);
    e.FT_SetBitMode(h, kIdleDirectionMask, kBitBangMode);
  }
  ~Board() {
    trace.reset();
    std::remove(kPath.c_str());
  }
};

void BM_Write(benchmark::State& state) {
  Board board(state.range(0) != 0);
  std::uint8_t byte = BitOf(BusLine::Power);
  DWORD written = 0;
  for (auto _ : state) {
    byte ^= BitOf(BusLine::Pacing);
    benchmark::DoNotOptimize(board.e.FT_Write(board.h, &byte, 1, &written));
  }
  PerCall(state, 1);
}
BENCHMARK(BM_Write)->ArgName("traced")->Arg(0)->Arg(1);

void BM_PinRead(benchmark::State& state) {
  Board board(state.range(0) != 0);
  UCHAR pins = 0;
  for (auto _ : state) benchmark::DoNotOptimize(board.e.FT_GetBitMode(board.h, &pins));
  PerCall(state, 1);
}
BENCHMARK(BM_PinRead)->ArgName("traced")->Arg(0)->Arg(1);

// A whole read frame (252 calls) through the binding and the pin driver.
void BM_ReadFrame(benchmark::State& state) {
  const bool traced = state.range(0) != 0;
  SteadyClock clock;
  SimKit kit(SimKitOptions{}, clock);
  std::string error;
  std::unique_ptr<TraceDriver> trace = traced ? TraceDriver::Create(kit, clock, kPath, error) : nullptr;
  test::BusChain chain(traced ? static_cast<Driver&>(*trace) : kit, clock);
  chain.Open();
  chain.pins.LinkStart();
  chain.pins.SetPower(1);
  for (auto _ : state) benchmark::DoNotOptimize(chain.frames.ReadFrame(kConfigRegister, kOpcodeRead));
  PerCall(state, 148 + 96 + 8);
  trace.reset();
  std::remove(kPath.c_str());
}
BENCHMARK(BM_ReadFrame)->ArgName("traced")->Arg(0)->Arg(1);

}  // namespace
}  // namespace quillon
