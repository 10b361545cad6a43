#pragma once
// A driver for tests that records every entry-point call and fails the
// calls it is told to fail. It stands in for a board with nothing on the
// lines: the pin read returns a byte the test chooses.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/driver.h"

namespace quillon::test {

struct Call {
  std::string name;       // entry point, e.g. "FT_Write"
  std::uint32_t a = 0;    // FT_Write: the byte; FT_SetBitMode: mask; FT_Purge: mask; FT_Open: index
  std::uint32_t b = 0;    // FT_SetBitMode: mode; FT_Write: length
};

class RecordingDriver final : public Driver {
 public:
  std::string_view Name() const override { return "recording"; }
  LoadOutcome Load() override;

  // Entry points the driver leaves out, by name.
  std::set<std::string> missing;
  // Status to return from the n-th call (1-based) of an entry point.
  std::map<std::string, std::map<int, FT_STATUS>> failAt;
  // Status for every call of an entry point (after failAt).
  std::map<std::string, FT_STATUS> failAlways;
  // What FT_GetBitMode reports as the pin levels.
  UCHAR pins = 0x00;
  bool loadFails = false;

  std::vector<Call> calls;
  void ClearCalls();  // forget the calls so far; counts (and failAt) start again
  int Count(const std::string& name) const;
  std::vector<std::uint8_t> Writes() const;  // the bytes of every FT_Write

 private:
  FT_STATUS Record(const std::string& name, std::uint32_t a = 0, std::uint32_t b = 0);
  std::map<std::string, int> counts_;
  int token_ = 0;
};

}  // namespace quillon::test
