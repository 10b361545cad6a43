// Time our own code adds on the simulated kit: per entry-point call (the
// kit alone, and through the guarded calls of the binding), per setter,
// and per frame. The kit runs on a manual clock, so the programming pulse
// costs nothing and only code is measured.
//
// Counters: per_call is the time per entry-point call made (frames: the
// frame's time divided by its 252 or 284 calls).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "chip/frames.h"
#include "link/notices.h"
#include "sim/fault_driver.h"
#include "tests/support/bus_chain.h"

namespace quillon {
namespace {

constexpr int kReadFrameCalls = 148 + 96 + 8;
constexpr int kWriteFrameCalls = 173 + 111;

void PerCall(benchmark::State& state, int callsPerIteration) {
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(callsPerIteration),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

// A started chain on the simulated kit: bit-bang mode on, supply on.
struct Started {
  test::SimChain rig;
  Started() { rig.Start(); }
};

void BM_KitWrite(benchmark::State& state) {
  ManualClock clock;
  SimKit kit(SimKitOptions{}, clock);
  EntryPoints e = kit.Load().entries;
  FT_HANDLE h = nullptr;
  e.FT_Open(0, &h);
  e.FT_SetBitMode(h, kIdleDirectionMask, kBitBangMode);
  std::uint8_t byte = BitOf(BusLine::Power);
  DWORD written = 0;
  for (auto _ : state) {
    byte ^= BitOf(BusLine::Pacing);
    benchmark::DoNotOptimize(e.FT_Write(h, &byte, 1, &written));
  }
  PerCall(state, 1);
}
BENCHMARK(BM_KitWrite);

void BM_KitSetBitMode(benchmark::State& state) {
  ManualClock clock;
  SimKit kit(SimKitOptions{}, clock);
  EntryPoints e = kit.Load().entries;
  FT_HANDLE h = nullptr;
  e.FT_Open(0, &h);
  for (auto _ : state) benchmark::DoNotOptimize(e.FT_SetBitMode(h, kIdleDirectionMask, kBitBangMode));
  PerCall(state, 1);
}
BENCHMARK(BM_KitSetBitMode);

void BM_KitPinRead(benchmark::State& state) {
  ManualClock clock;
  SimKit kit(SimKitOptions{}, clock);
  EntryPoints e = kit.Load().entries;
  FT_HANDLE h = nullptr;
  e.FT_Open(0, &h);
  e.FT_SetBitMode(h, kIdleDirectionMask, kBitBangMode);
  UCHAR pins = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(e.FT_GetBitMode(h, &pins));
    benchmark::DoNotOptimize(pins);
  }
  PerCall(state, 1);
}
BENCHMARK(BM_KitPinRead);

// Through the binding's guarded call, the way the pin driver writes.
void BM_GuardedWrite(benchmark::State& state) {
  Started s;
  std::uint8_t byte = BitOf(BusLine::Power);
  DWORD written = 0;
  Notices notices;
  for (auto _ : state) {
    byte ^= BitOf(BusLine::Pacing);
    benchmark::DoNotOptimize(s.rig.chain.binding.D2xxWrite(&byte, 1, &written, notices));
  }
  PerCall(state, 1);
}
BENCHMARK(BM_GuardedWrite);

// One level change: store, write, pacing step (three calls).
void BM_Setter(benchmark::State& state) {
  Started s;
  int level = 0;
  for (auto _ : state) {
    s.rig.pins.SetTrigB(level);
    level ^= 1;
  }
  PerCall(state, 3);
}
BENCHMARK(BM_Setter);

void BM_ReadFrame(benchmark::State& state) {
  Started s;
  for (auto _ : state) benchmark::DoNotOptimize(s.rig.frames.ReadFrame(kConfigRegister, kOpcodeRead));
  PerCall(state, kReadFrameCalls);
}
BENCHMARK(BM_ReadFrame);

void BM_WriteFrame(benchmark::State& state) {
  Started s;
  int data = 0;
  for (auto _ : state) {
    s.rig.frames.WriteFrame(kTrimRegister, kOpcodeWrite, data);
    data = (data + 1) & 0xFF;
  }
  PerCall(state, kWriteFrameCalls);
}
BENCHMARK(BM_WriteFrame);

// The same read frame with an (empty) fault driver in front of the kit.
void BM_ReadFrameThroughFaultDriver(benchmark::State& state) {
  ManualClock clock;
  SimKit kit(SimKitOptions{}, clock);
  FaultDriver faults(kit, {});
  test::BusChain chain(faults, clock);
  chain.Open();
  chain.pins.LinkStart();
  chain.pins.SetPower(1);
  for (auto _ : state) benchmark::DoNotOptimize(chain.frames.ReadFrame(kConfigRegister, kOpcodeRead));
  PerCall(state, kReadFrameCalls);
}
BENCHMARK(BM_ReadFrameThroughFaultDriver);

}  // namespace
}  // namespace quillon
