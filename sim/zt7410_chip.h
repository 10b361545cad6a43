#pragma once
// A ZT7410 / ZT7410C as its pins see it: pure logic, driven by the logical
// levels of its supply, Trig-B, Reset-B and enable pins with time stamps,
// and answering on its sense pin. It knows nothing of the bus in front.
//
// Protocol: an access opens when enable falls while Trig-B is low and
// Reset-B high. Rising Trig-B edges clock in four opcode bits and four
// address bits from Reset-B, least significant first. Opcode 1 then shows
// the register on the sense pin, bit 0 first, while Trig-B is low (a rising
// edge moves to the next bit). Opcode 2 clocks in eight data bits and
// stores them at the end of the programming pulse (Reset-B and Trig-B both
// low), when the pulse lasted at least the minimum. A pulse cut short, an
// access that closes or loses power first, or any other opcode or address
// stores nothing. The registers keep their contents without power.

#include <cstdint>

namespace quillon {

struct ChipLevels {
  int supply = 0;  // 1: powered
  int trig = 1;    // Trig-B
  int reset = 1;   // Reset-B
  int enable = 1;  // 0 while an access is open
};

// Faults of one register's cells, seen by every read access.
struct RegisterFaults {
  std::uint8_t stuckMask = 0;   // these bits read as stuckValue, whatever is stored
  std::uint8_t stuckValue = 0;
  // These bits flip on every other read access (the first one included),
  // so two reads in a row never agree while the mask is non-zero.
  std::uint8_t flickerMask = 0;
};

struct ChipOptions {
  bool internalCap = true;  // ZT7410C: configuration bit 7 reads 1
  std::uint8_t config = 0x00;  // bits 0 to 6 kept, bit 7 comes from the part
  std::uint8_t trim = 127;
  RegisterFaults configFaults = {};
  RegisterFaults trimFaults = {};
  std::int64_t programPulseMinMicros = 20'000;
};

class Zt7410Chip {
 public:
  static constexpr int kConfigAddress = 1;
  static constexpr int kTrimAddress = 2;

  explicit Zt7410Chip(ChipOptions options = {});

  // The pins take these levels at nowMicros (time must not go backwards).
  // Any non-zero level counts as high.
  void Drive(const ChipLevels& levels, std::int64_t nowMicros);

  // Level the chip drives on its sense pin: a register bit during a read
  // access while Trig-B is low, otherwise 0 (also without power).
  int SenseLevel() const { return sense_; }

  bool Powered() const { return levels_.supply != 0; }
  bool AccessOpen() const { return phase_ != Phase::Closed; }
  const ChipLevels& Levels() const { return levels_; }
  const ChipOptions& Options() const { return options_; }

  // What a read access of the register shows (without flicker); 0 for an
  // address the chip does not have.
  std::uint8_t Register(int address) const;
  // Sets the stored cells directly (configuration bit 7 cannot be set).
  void SetRegister(int address, std::uint8_t value);

  int Stores() const { return stores_; }             // successful writes
  int ReadAccesses(int address) const;               // completed read headers
  int RejectedPulses() const { return rejectedPulses_; }  // pulses cut short

 private:
  enum class Phase { Closed, Header, Reading, Data, Pulse, Done };

  void Close();
  void OnTrigRising(int resetLevel, std::int64_t nowMicros);
  void EndPulse(std::int64_t nowMicros);
  void UpdateSense();
  const RegisterFaults* FaultsOf(int address) const;

  ChipOptions options_;
  std::uint8_t config_ = 0;  // bits 0 to 6
  std::uint8_t trim_ = 0;
  ChipLevels levels_;

  Phase phase_ = Phase::Closed;
  int bitCount_ = 0;  // bits clocked in (header, then data) or shown (read)
  int opcode_ = 0;
  int address_ = 0;
  std::uint8_t data_ = 0;
  std::uint8_t shown_ = 0;  // the byte a read access shows
  bool pulseRunning_ = false;
  std::int64_t pulseStart_ = 0;
  int sense_ = 0;

  int stores_ = 0;
  int configReads_ = 0;
  int trimReads_ = 0;
  int rejectedPulses_ = 0;
};

}  // namespace quillon
