#pragma once
// The evaluation kit in software: an FT245BM data bus in bit-bang mode with
// a ZT7410 or ZT7410C in its socket, behind the ten D2XX entry points.
//
// The board: bytes written before bit-bang mode is on do not reach the
// lines; after that the output bits of the latch drive D0..D7 (direction
// mask bit n = 1: Dn is an output; mode byte 0 turns bit-bang off, any other
// turns it on). Lines not driven read 0. D1 switches the chip's supply;
// Trig-B (D2), Reset-B (D4) and enable (D5) take the complement of their
// bits; D3 carries the complement of the chip's sense level. The pin read
// returns the latch on output lines and the chip's answer on D3.
//
// All time comes from the clock given: on a ManualClock the programming
// pulse lasts exactly the sleeps made, and nothing waits for real.

#include <cstdint>
#include <optional>
#include <string_view>

#include "chip/config_register.h"
#include "link/clock.h"
#include "link/driver.h"
#include "sim/fault_driver.h"
#include "sim/zt7410_chip.h"

namespace quillon {

struct SimKitOptions {
  ChipPart part = ChipPart::ZT7410C;
  std::uint8_t config = 0x00;  // bits 0 to 6; bit 7 follows the part
  std::uint8_t trim = 127;
  RegisterFaults configFaults = {};  // stuck bits, reads that never agree
  RegisterFaults trimFaults = {};
  std::int64_t programPulseMinMicros = 20'000;
  FaultPlan faults = {};  // board-level failures (writes, bit mode, pin reads, open)
};

struct SimKitCounts {
  int opens = 0;
  int writes = 0;  // FT_Write calls that reached the board
  int bytes = 0;   // bytes they carried
  int bitModes = 0;
  int pinReads = 0;
  int purges = 0;
  int reads = 0;
  int closes = 0;
};

class SimKit final : public Driver {
 public:
  SimKit(SimKitOptions options, Clock& clock);
  SimKit(const SimKit&) = delete;
  SimKit& operator=(const SimKit&) = delete;

  std::string_view Name() const override { return "sim"; }
  LoadOutcome Load() override;
  DriverError LastError() const override;

  // The device behind the entry points; tests may also call these directly.
  FT_STATUS Open(int deviceIndex, FT_HANDLE* handle);
  FT_STATUS Close(FT_HANDLE handle);
  FT_STATUS Write(FT_HANDLE handle, const void* buffer, DWORD length, DWORD* written);
  FT_STATUS Read(FT_HANDLE handle, void* buffer, DWORD length, DWORD* read);
  FT_STATUS SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode);
  FT_STATUS GetBitMode(FT_HANDLE handle, UCHAR* pins);
  FT_STATUS Purge(FT_HANDLE handle, DWORD mask);

  // What a test may look at or change.
  const SimKitOptions& Options() const { return options_; }
  ChipPart Part() const { return options_.part; }
  Zt7410Chip& Chip() { return chip_; }
  const Zt7410Chip& Chip() const { return chip_; }
  std::uint8_t Config() const { return chip_.Register(Zt7410Chip::kConfigAddress); }
  std::uint8_t Trim() const { return chip_.Register(Zt7410Chip::kTrimAddress); }
  void SetConfig(std::uint8_t value) { chip_.SetRegister(Zt7410Chip::kConfigAddress, value); }
  void SetTrim(std::uint8_t value) { chip_.SetRegister(Zt7410Chip::kTrimAddress, value); }

  bool IsOpen() const { return open_; }
  bool BitBang() const { return bitBang_; }
  std::uint8_t Latch() const { return latch_; }
  std::uint8_t DirectionMask() const { return mask_; }
  std::uint8_t Lines() const;  // the eight lines as the pin read sees them
  bool Powered() const { return chip_.Powered(); }
  // Logical levels of the chip's pins (1 = high).
  int TrigLevel() const { return chip_.Levels().trig; }
  int ResetLevel() const { return chip_.Levels().reset; }
  int EnableLevel() const { return chip_.Levels().enable; }
  int SenseLevel() const { return chip_.SenseLevel(); }
  const SimKitCounts& Counts() const { return counts_; }
  // Board-level faults of the options (null when the plan has none).
  const FaultInjector* Faults() const { return faults_ ? &*faults_ : nullptr; }

 private:
  bool Valid(FT_HANDLE handle) const { return open_ && handle == Handle(); }
  FT_HANDLE Handle() const { return const_cast<int*>(&handleToken_); }
  FT_STATUS Fail(FT_STATUS status, const char* text);
  std::uint8_t DrivenLines() const;
  void UpdateChip();

  SimKitOptions options_;
  Clock& clock_;
  Zt7410Chip chip_;
  std::optional<FaultInjector> faults_;
  bool open_ = false;
  bool bitBang_ = false;
  std::uint8_t latch_ = 0;
  std::uint8_t mask_ = 0;
  SimKitCounts counts_;
  DriverError lastError_;
  int handleToken_ = 0;
  int libraryToken_ = 0;
};

}  // namespace quillon
