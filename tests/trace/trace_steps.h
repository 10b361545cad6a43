#pragma once
// The bus trace read back as the calls it recorded, one step per time stamp,
// so tests can hold it against what a recording driver saw.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/trace/vcd_reader.h"

namespace quillon::test {

struct TraceStep {
  std::int64_t time = 0;
  std::string call;  // "FT_Write", "FT_SetBitMode", "FT_GetBitMode", "FT_Purge"; "" for a stamp alone
  bool failed = false;
  int bus = -1;  // the byte on the bus after the step, -1 while unknown
  int dir = -1;  // the direction mask after the step, -1 while unknown
  std::string supply, trig_b, reset_b, enable, sense, pacing;
};

// Every step after the initial values, in time order. A step that toggles
// more than one call signal is reported with call "?".
std::vector<TraceStep> StepsOf(const VcdFile& file);

// The byte formed by name[0] .. name[7] at a time; -1 if a bit is unknown.
int ByteAt(const VcdFile& file, const std::string& name, std::int64_t time);

// A file name in the test temp folder, unique to the running test.
std::string TempTracePath(const std::string& tag = "");

}  // namespace quillon::test
