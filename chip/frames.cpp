#include "chip/frames.h"

#include "chip/bit_string.h"

namespace quillon {
namespace {

// Bits 0 to 7 of a field, as the frame sends them.
std::string LowByteBits(int value) { return ToBitString(value).substr(0, 8); }

int LevelOf(char bit) { return bit == '1' ? 1 : 0; }

}  // namespace

// A bit is presented on Reset-B, then clocked by a low-high pulse of Trig-B.
void Frames::SendHeaderBit(char bit) {
  pins_.SetResetB(LevelOf(bit));
  pins_.Toggle_D7(1);
  pins_.SetTrigB(0);
  pins_.Toggle_D7(1);
  pins_.SetTrigB(1);
  pins_.Toggle_D7(1);
}

// The access opens on the falling enable with Trig-B low and Reset-B high.
void Frames::OpenAccess() {
  pins_.SetEnable(1);
  pins_.Toggle_D7(1);
  pins_.SetTrigB(0);
  pins_.Toggle_D7(1);
  pins_.SetResetB(1);
  pins_.SetEnable(0);
  pins_.Toggle_D7(1);
}

// Opcode, then register address, four bits each, bit 0 first.
void Frames::SendHeader(const std::string& opcodeBits, const std::string& addressBits) {
  for (std::size_t i = 0; i < 4; ++i) SendHeaderBit(opcodeBits[i]);
  for (std::size_t i = 0; i < 4; ++i) SendHeaderBit(addressBits[i]);
}

// Closes the access, then gives Trig-B back (so a user's low Trig-B adds no
// clock) and Reset-B after one more reset pulse.
void Frames::CloseAccess(int savedTrig, int savedReset) {
  pins_.SetEnable(1);
  pins_.Toggle_D7(1);
  pins_.SetTrigB(savedTrig);
  pins_.SetEnable(1);
  pins_.SetResetB(0);
  pins_.SetResetB(1);
  pins_.SetResetB(savedReset);
}

std::uint8_t Frames::ReadFrame(int registerAddress, int opcode) {
  const int savedReset = pins_.Levels().ResetLevel;
  const int savedTrig = pins_.Levels().TrigLevel;
  pins_.SetResetB(0);
  pins_.SetResetB(1);
  const std::string addressBits = LowByteBits(registerAddress);
  const std::string opcodeBits = LowByteBits(opcode);

  OpenAccess();
  SendHeader(opcodeBits, addressBits);

  // The chip shows each bit while Trig-B is low, bit 0 first.
  std::uint8_t byte = 0;
  for (int i = 0; i < 8; ++i) {
    pins_.SetTrigB(0);
    pins_.Toggle_D7(1);
    pins_.ReadSense();
    if (pins_.Levels().SenseLevel == 1) byte = static_cast<std::uint8_t>(byte | (1u << i));
    pins_.SetTrigB(1);
    pins_.Toggle_D7(1);
  }

  CloseAccess(savedTrig, savedReset);
  return byte;
}

void Frames::WriteFrame(int registerAddress, int opcode, int data) {
  const int savedReset = pins_.Levels().ResetLevel;
  const int savedTrig = pins_.Levels().TrigLevel;
  const std::string addressBits = LowByteBits(registerAddress);
  const std::string opcodeBits = LowByteBits(opcode);
  const std::string dataBits = LowByteBits(data);

  OpenAccess();
  pins_.Toggle_D7(1);
  SendHeader(opcodeBits, addressBits);
  pins_.Toggle_D7(1);

  for (std::size_t i = 0; i < 8; ++i) {
    pins_.SetResetB(LevelOf(dataBits[i]));
    pins_.SetTrigB(0);
    pins_.Toggle_D7(1);
    pins_.SetTrigB(1);
    pins_.Toggle_D7(1);
  }

  // Programming pulse: Reset-B and Trig-B low together for the pulse time.
  pins_.SetResetB(0);
  pins_.Toggle_D7(1);
  pins_.SetTrigB(0);
  pins_.SleepMs(ProgramPulseMs);
  pins_.SetTrigB(1);
  pins_.Toggle_D7(1);
  pins_.SetResetB(1);
  pins_.Toggle_D7(1);

  CloseAccess(savedTrig, savedReset);
}

}  // namespace quillon
