#include "sim/zt7410_chip.h"

namespace quillon {
namespace {

int High(int level) { return level != 0 ? 1 : 0; }

}  // namespace

Zt7410Chip::Zt7410Chip(ChipOptions options)
    : options_(options),
      config_(static_cast<std::uint8_t>(options.config & 0x7F)),
      trim_(options.trim) {}

const RegisterFaults* Zt7410Chip::FaultsOf(int address) const {
  if (address == kConfigAddress) return &options_.configFaults;
  if (address == kTrimAddress) return &options_.trimFaults;
  return nullptr;
}

std::uint8_t Zt7410Chip::Register(int address) const {
  const RegisterFaults* faults = FaultsOf(address);
  if (faults == nullptr) return 0;
  std::uint8_t value = trim_;
  if (address == kConfigAddress) {
    value = static_cast<std::uint8_t>(config_ | (options_.internalCap ? 0x80 : 0x00));
  }
  return static_cast<std::uint8_t>((value & ~faults->stuckMask) | (faults->stuckValue & faults->stuckMask));
}

void Zt7410Chip::SetRegister(int address, std::uint8_t value) {
  if (address == kConfigAddress) config_ = static_cast<std::uint8_t>(value & 0x7F);
  if (address == kTrimAddress) trim_ = value;
}

int Zt7410Chip::ReadAccesses(int address) const {
  if (address == kConfigAddress) return configReads_;
  if (address == kTrimAddress) return trimReads_;
  return 0;
}

void Zt7410Chip::Close() {
  phase_ = Phase::Closed;
  bitCount_ = 0;
  opcode_ = 0;
  address_ = 0;
  data_ = 0;
  pulseRunning_ = false;
}

void Zt7410Chip::EndPulse(std::int64_t nowMicros) {
  pulseRunning_ = false;
  phase_ = Phase::Done;
  const bool known = address_ == kConfigAddress || address_ == kTrimAddress;
  if (nowMicros - pulseStart_ < options_.programPulseMinMicros || !known) {
    ++rejectedPulses_;
    return;
  }
  SetRegister(address_, data_);
  ++stores_;
}

void Zt7410Chip::OnTrigRising(int resetLevel, std::int64_t nowMicros) {
  const int bit = High(resetLevel);
  switch (phase_) {
    case Phase::Header:
      if (bitCount_ < 4) {
        opcode_ |= bit << bitCount_;
      } else {
        address_ |= bit << (bitCount_ - 4);
      }
      if (++bitCount_ < 8) return;
      bitCount_ = 0;
      if (opcode_ == 1) {
        phase_ = Phase::Reading;
        shown_ = Register(address_);
        if (const RegisterFaults* faults = FaultsOf(address_)) {
          int& reads = address_ == kConfigAddress ? configReads_ : trimReads_;
          if (++reads % 2 == 1) shown_ = static_cast<std::uint8_t>(shown_ ^ faults->flickerMask);
        }
      } else if (opcode_ == 2) {
        phase_ = Phase::Data;
        data_ = 0;
      } else {
        phase_ = Phase::Done;
      }
      return;
    case Phase::Reading:
      if (++bitCount_ == 8) phase_ = Phase::Done;
      return;
    case Phase::Data:
      data_ = static_cast<std::uint8_t>(data_ | (bit << bitCount_));
      if (++bitCount_ == 8) phase_ = Phase::Pulse;
      return;
    case Phase::Pulse:
      if (pulseRunning_) {
        EndPulse(nowMicros);
      } else {
        // A seventeenth bit of 1: no programming pulse follows.
        ++rejectedPulses_;
        phase_ = Phase::Done;
      }
      return;
    case Phase::Closed:
    case Phase::Done:
      return;
  }
}

void Zt7410Chip::UpdateSense() {
  sense_ = (phase_ == Phase::Reading && levels_.trig == 0 && bitCount_ < 8) ? (shown_ >> bitCount_) & 1 : 0;
}

void Zt7410Chip::Drive(const ChipLevels& levels, std::int64_t nowMicros) {
  const ChipLevels before = levels_;
  levels_ = {High(levels.supply), High(levels.trig), High(levels.reset), High(levels.enable)};
  if (levels_.supply == 0 || before.supply == 0) {
    // Without power nothing is open; power coming on opens nothing either.
    Close();
    sense_ = 0;
    return;
  }

  // Simultaneous changes are taken in this order: Reset-B, Trig-B, enable.
  if (before.reset == 0 && levels_.reset == 1 && pulseRunning_) EndPulse(nowMicros);
  if (before.trig == 0 && levels_.trig == 1) OnTrigRising(levels_.reset, nowMicros);
  if (before.enable == 0 && levels_.enable == 1) Close();
  if (before.enable == 1 && levels_.enable == 0 && phase_ == Phase::Closed && levels_.trig == 0 &&
      levels_.reset == 1) {
    phase_ = Phase::Header;
  }
  if (phase_ == Phase::Pulse && !pulseRunning_ && levels_.reset == 0 && levels_.trig == 0) {
    pulseRunning_ = true;
    pulseStart_ = nowMicros;
  }
  UpdateSense();
}

}  // namespace quillon
