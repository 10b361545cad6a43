#pragma once
// Several simulated kits from the command line, the same way for the panel
// and quillonctl:
//
//   --sim-kits N       N kits, serial numbers QSIM0001 to QSIM000N, each
//                      with the chip the other options give
//   --sim-kit TEXT     one kit, named by its serial number, then any of
//                      ",key=value" (repeatable; a serial number the bench
//                      has already changes that kit, a new one is added):
//       part=ZT7410|ZT7410C   the chip in the socket
//       config=N              configuration bits 0 to 6 (0 to 127, or 0x..)
//       trim=N                trim value, -127 to 127
//       fail-write=N          bus write N fails (1-based) and the kit is
//                             unplugged from then on, as if pulled mid-frame
//       stuck=MASK:VALUE      configuration bits of MASK always read as VALUE
//       flicker=MASK          configuration bits that never read the same twice
//
//   --sim-kits 8 --sim-kit QSIM0003,fail-write=40 --sim-kit QSIM0005,stuck=0x04:0
//   --sim-kit LAB-A,part=ZT7410,config=0x05 --sim-kit LAB-B,trim=-12

#include <string>
#include <string_view>

#include "sim/sim_kit.h"

namespace quillon {

// "QSIM0001" for 1.
std::string NumberedSimSerial(int number);

// Adds kits numbered from the bench's size + 1 up to count, copies of base
// but for their serial numbers. count is at most kMaxSimKits.
void AddNumberedSimKits(SimBench& bench, int count, const SimKitOptions& base);
inline constexpr int kMaxSimKits = 64;

// Applies one --sim-kit text to the bench (new kits start as base); empty
// when it could be used, else one line saying what is wrong.
std::string ApplySimKitText(std::string_view text, SimBench& bench, const SimKitOptions& base);

// A whole number in decimal or 0x hex, within [low, high].
bool ParseSimNumber(std::string_view text, long low, long high, long& value);

}  // namespace quillon
