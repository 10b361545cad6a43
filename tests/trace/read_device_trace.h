#pragma once
// Read Device on the simulated kit with the bus traced, as the panel runs
// it: link start, supply on, then the chip operation (read frames 50 ms
// apart until two in a row agree, at most 10, then a Reset-B pulse).

#include <string>
#include <vector>

#include "sim/sim_kit.h"

namespace quillon::test {

struct ReadDeviceRun {
  std::string error;                 // the trace could not be created
  std::vector<std::string> attempts;  // the bits of every read frame, bit 0 first (the kit's register does not move)
  SimKitCounts counts;               // what reached the kit
  std::uint8_t finalLatch = 0;
};

// Writes the trace to path and closes it before returning.
ReadDeviceRun RecordReadDevice(const std::string& path, const SimKitOptions& options = {});

// The kit's calls in a read frame, and the pauses.
inline constexpr int kFrameWrites = 148;
inline constexpr int kFrameBitModes = 96;
inline constexpr int kFrameReads = 8;
inline constexpr std::int64_t kAttemptGapMicros = 50'000;

}  // namespace quillon::test
