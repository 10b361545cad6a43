#pragma once
// The chip's serial access frames: a read frame (opcode, register address,
// eight bits back on the sense line) and a write frame (opcode, address,
// eight data bits, then the programming pulse). Every step is one pin
// driver operation, in a fixed order; the USB traffic of those operations
// is the only spacing between steps, and the programming pulse the only
// timed wait.

#include <cstdint>
#include <string>

#include "link/pin_driver.h"

namespace quillon {

inline constexpr int kConfigRegister = 1;
inline constexpr int kTrimRegister = 2;
inline constexpr int kOpcodeRead = 1;
inline constexpr int kOpcodeWrite = 2;

class Frames {
 public:
  explicit Frames(PinDriver& pins) : pins_(pins) {}

  static constexpr int ProgramPulseMs = 100;

  // Only the low 4 bits of the address and opcode and the low 8 bits of
  // data travel; nothing is checked. A read frame gives the byte it read
  // (bit i from the i-th sample; a failed sample repeats the last sense
  // level). After a failed bus write nothing reaches the bus any more.
  std::uint8_t ReadFrame(int registerAddress, int opcode);
  void WriteFrame(int registerAddress, int opcode, int data);

 private:
  void OpenAccess();
  void SendHeaderBit(char bit);
  void SendHeader(const std::string& opcodeBits, const std::string& addressBits);
  void CloseAccess(int savedTrig, int savedReset);
  PinDriver& pins_;
};

}  // namespace quillon
