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
// pulse lasts exactly the sleeps made, and nothing waits for real. Only the
// bench's USB latency, when set, is a real wait.
//
// A bench holds one or more kits, each with its own serial number, chip and
// faults; the driver lists them all and opens one (by index, or by serial
// number through FT_OpenEx), as the USB drivers do. Each SimKit holds its
// own copy of every kit: two SimKits made from one bench share nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/clock.h"
#include "link/driver.h"
#include "sim/fault_driver.h"
#include "sim/zt7410_chip.h"

namespace quillon {

struct SimKitOptions {
  std::string serial = "QSIM0001";
  bool internalCap = true;  // a ZT7410C: configuration bit 7 reads 1
  std::uint8_t config = 0x00;  // bits 0 to 6; bit 7 follows the part
  std::uint8_t trim = 127;
  RegisterFaults configFaults = {};  // stuck bits, reads that never agree
  RegisterFaults trimFaults = {};
  std::int64_t programPulseMinMicros = 20'000;
  FaultPlan faults = {};  // board-level failures (writes, bit mode, pin reads, open)
  // Another program has the kit open (another session holds its state
  // file): opening it fails as opening a real kit in use does.
  bool inUse = false;
  // When the kit is plugged in and pulled out, in microseconds from the
  // bench's start; present from the start and never pulled out by default.
  // Away, it is not listed and cannot be opened; pulled out while open,
  // every call on it fails as on a board pulled out.
  std::int64_t plugAtMicros = 0;
  std::optional<std::int64_t> unplugAtMicros = {};
};

// Several simulated kits on one bus.
struct SimBench {
  std::vector<SimKitOptions> kits;  // in index order; empty: one kit of default options
  // A real wait (steady clock) on every bus call (write, read, bit mode,
  // pin read, purge), as a transfer on a full-speed USB bus takes about 1 ms.
  std::int64_t latencyMicros = 0;
  // The time the kits' plug and unplug times count from: the program's
  // start on the steady clock unless a test gives its own.
  std::function<std::int64_t()> sinceStartMicros = {};
};

// Microseconds since this program started, on the steady clock.
std::int64_t MicrosSinceProgramStart();

// The USB product string each simulated kit reports.
inline constexpr std::string_view kSimKitDescription = "DLP-USB245M (simulated)";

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
  SimKit(SimKitOptions options, Clock& clock);  // a bench of one kit
  SimKit(SimBench bench, Clock& clock);
  SimKit(const SimKit&) = delete;
  SimKit& operator=(const SimKit&) = delete;

  std::string_view Name() const override { return "sim"; }
  LoadOutcome Load() override;
  DriverError LastError() const override;
  std::string DescribeOpenFailure(FT_STATUS status) const override;
  KitList ListKits() override;
  // Whether kit index (of the bench) is plugged in now.
  bool Present(int index) const;

  // The device behind the entry points; tests may also call these directly.
  FT_STATUS Open(int deviceIndex, FT_HANDLE* handle);
  FT_STATUS OpenBySerial(const std::string& serial, FT_HANDLE* handle);
  FT_STATUS Close(FT_HANDLE handle);
  FT_STATUS Write(FT_HANDLE handle, const void* buffer, DWORD length, DWORD* written);
  FT_STATUS Read(FT_HANDLE handle, void* buffer, DWORD length, DWORD* read);
  FT_STATUS SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode);
  FT_STATUS GetBitMode(FT_HANDLE handle, UCHAR* pins);
  FT_STATUS Purge(FT_HANDLE handle, DWORD mask);

  // What a test may look at or change: the kit opened last (the first
  // before any open), or any kit of the bench by index.
  const SimBench& Bench() const { return bench_; }
  int KitCount() const { return static_cast<int>(chips_.size()); }
  int Current() const { return current_; }
  const SimKitOptions& Options() const { return bench_.kits[current_]; }
  const std::string& Serial() const { return Options().serial; }
  bool InternalCap() const { return Options().internalCap; }
  Zt7410Chip& Chip() { return chips_[current_]; }
  const Zt7410Chip& Chip() const { return chips_[current_]; }
  const Zt7410Chip& ChipOf(int index) const { return chips_.at(static_cast<std::size_t>(index)); }
  std::uint8_t Config() const { return Chip().Register(Zt7410Chip::kConfigAddress); }
  std::uint8_t Trim() const { return Chip().Register(Zt7410Chip::kTrimAddress); }
  void SetConfig(std::uint8_t value) { Chip().SetRegister(Zt7410Chip::kConfigAddress, value); }
  void SetTrim(std::uint8_t value) { Chip().SetRegister(Zt7410Chip::kTrimAddress, value); }

  bool IsOpen() const { return open_; }
  bool BitBang() const { return bitBang_; }
  std::uint8_t Latch() const { return latch_; }
  std::uint8_t DirectionMask() const { return mask_; }
  std::uint8_t Lines() const;  // the eight lines as the pin read sees them
  bool Powered() const { return Chip().Powered(); }
  // Logical levels of the chip's pins (1 = high).
  int TrigLevel() const { return Chip().Levels().trig; }
  int ResetLevel() const { return Chip().Levels().reset; }
  int EnableLevel() const { return Chip().Levels().enable; }
  int SenseLevel() const { return Chip().SenseLevel(); }
  const SimKitCounts& Counts() const { return counts_; }
  // Board-level faults of the current kit's options (null when its plan has
  // none, or before Load).
  const FaultInjector* Faults() const { return faults_[current_].get(); }

 private:
  bool Valid(FT_HANDLE handle) const { return open_ && handle == Handle(); }
  FT_HANDLE Handle() const { return const_cast<int*>(&handleToken_); }
  FT_STATUS Fail(FT_STATUS status, const char* text);
  std::uint8_t DrivenLines() const;
  void UpdateChip();
  void BusLatency() const;
  // The bench indexes of the kits plugged in now, in the listing's order.
  std::vector<int> PresentKits() const;
  bool PulledOut() const { return open_ && !Present(current_); }
  FT_STATUS PulledOutFailure();  // every call on a kit pulled out while open
  EntryPoints KitEntryPoints(int index);

  SimBench bench_;
  Clock& clock_;
  std::vector<Zt7410Chip> chips_;
  std::vector<std::unique_ptr<FaultInjector>> faults_;  // per kit; null: no faults
  std::vector<EntryPoints> tables_;                     // per kit, faults in front
  int current_ = 0;
  bool open_ = false;
  bool bitBang_ = false;
  std::uint8_t latch_ = 0;
  std::uint8_t mask_ = 0;
  SimKitCounts counts_;
  DriverError lastError_;
  bool openRefusedInUse_ = false;  // the latest open failed as the kit was in use
  int handleToken_ = 0;
  int libraryToken_ = 0;
};

}  // namespace quillon
