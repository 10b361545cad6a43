#include "sim/sim_kit.h"

#include "link/bus_lines.h"

namespace quillon {
namespace {

ChipOptions ChipOptionsOf(const SimKitOptions& o) {
  ChipOptions c;
  c.internalCap = o.part == ChipPart::ZT7410C;
  c.config = o.config;
  c.trim = o.trim;
  c.configFaults = o.configFaults;
  c.trimFaults = o.trimFaults;
  c.programPulseMinMicros = o.programPulseMinMicros;
  return c;
}

// The list-only flag of FT_ListDevices: the number of devices.
constexpr DWORD kListNumberOnly = 0x80000000u;

}  // namespace

SimKit::SimKit(SimKitOptions options, Clock& clock)
    : options_(options), clock_(clock), chip_(ChipOptionsOf(options)) {}

LoadOutcome SimKit::Load() {
  LoadOutcome outcome;
  outcome.library = &libraryToken_;
  EntryPoints& e = outcome.entries;
  e.FT_Write = [this](FT_HANDLE h, void* buffer, DWORD length, DWORD* written) {
    return Write(h, buffer, length, written);
  };
  e.FT_Read = [this](FT_HANDLE h, void* buffer, DWORD length, DWORD* read) { return Read(h, buffer, length, read); };
  e.FT_Open = [this](int index, FT_HANDLE* handle) { return Open(index, handle); };
  e.FT_OpenEx = [this](void*, DWORD, FT_HANDLE*) {
    return Fail(FT_NOT_SUPPORTED, "the simulated kit opens by index only");
  };
  e.FT_ListDevices = [this](void* count, void*, DWORD flags) {
    if (flags != kListNumberOnly || count == nullptr) {
      return Fail(FT_NOT_SUPPORTED, "the simulated kit lists the number of devices only");
    }
    *static_cast<DWORD*>(count) = 1;
    return FT_STATUS{FT_OK};
  };
  e.FT_Close = [this](FT_HANDLE h) { return Close(h); };
  e.FT_ResetDevice = [this](FT_HANDLE h) {
    return Valid(h) ? FT_STATUS{FT_OK} : Fail(FT_INVALID_HANDLE, "the device is not open");
  };
  e.FT_Purge = [this](FT_HANDLE h, DWORD mask) { return Purge(h, mask); };
  e.FT_SetBitMode = [this](FT_HANDLE h, UCHAR mask, UCHAR mode) { return SetBitMode(h, mask, mode); };
  e.FT_GetBitMode = [this](FT_HANDLE h, UCHAR* pins) { return GetBitMode(h, pins); };
  if (options_.faults.Any()) {
    if (!faults_) faults_.emplace(options_.faults);
    outcome.entries = faults_->Wrap(std::move(outcome.entries));
  }
  return outcome;
}

DriverError SimKit::LastError() const {
  if (faults_ && faults_->LastInjected()) return *faults_->LastInjected();
  return lastError_;
}

FT_STATUS SimKit::Fail(FT_STATUS status, const char* text) {
  lastError_ = DriverError{static_cast<int>(status), text};
  return status;
}

FT_STATUS SimKit::Open(int deviceIndex, FT_HANDLE* handle) {
  if (handle == nullptr) return Fail(FT_INVALID_PARAMETER, "no place for the handle");
  if (deviceIndex != 0) return Fail(FT_DEVICE_NOT_FOUND, "the simulated kit is device 0");
  if (open_) return Fail(FT_DEVICE_NOT_OPENED, "the device is already open");
  open_ = true;
  ++counts_.opens;
  *handle = Handle();
  return FT_OK;
}

FT_STATUS SimKit::Close(FT_HANDLE handle) {
  if (!Valid(handle)) return Fail(FT_INVALID_HANDLE, "the device is not open");
  ++counts_.closes;
  open_ = false;
  return FT_OK;
}

FT_STATUS SimKit::Write(FT_HANDLE handle, const void* buffer, DWORD length, DWORD* written) {
  if (written != nullptr) *written = 0;
  if (!Valid(handle)) return Fail(FT_INVALID_HANDLE, "the device is not open");
  if (buffer == nullptr && length > 0) return Fail(FT_INVALID_PARAMETER, "no data");
  ++counts_.writes;
  counts_.bytes += static_cast<int>(length);
  // Before bit-bang mode the bytes go to the FIFO and never reach the lines.
  if (bitBang_) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    for (DWORD i = 0; i < length; ++i) {
      latch_ = bytes[i];
      UpdateChip();
    }
  }
  if (written != nullptr) *written = length;
  return FT_OK;
}

FT_STATUS SimKit::Read(FT_HANDLE handle, void* buffer, DWORD length, DWORD* read) {
  if (read != nullptr) *read = 0;
  if (!Valid(handle)) return Fail(FT_INVALID_HANDLE, "the device is not open");
  if (buffer == nullptr && length > 0) return Fail(FT_INVALID_PARAMETER, "no buffer");
  ++counts_.reads;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  for (DWORD i = 0; i < length; ++i) bytes[i] = Lines();
  if (read != nullptr) *read = length;
  return FT_OK;
}

FT_STATUS SimKit::SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode) {
  if (!Valid(handle)) return Fail(FT_INVALID_HANDLE, "the device is not open");
  ++counts_.bitModes;
  mask_ = mask;
  bitBang_ = mode != 0;
  UpdateChip();
  return FT_OK;
}

FT_STATUS SimKit::GetBitMode(FT_HANDLE handle, UCHAR* pins) {
  if (!Valid(handle)) return Fail(FT_INVALID_HANDLE, "the device is not open");
  if (pins == nullptr) return Fail(FT_INVALID_PARAMETER, "no place for the pins");
  ++counts_.pinReads;
  *pins = Lines();
  return FT_OK;
}

FT_STATUS SimKit::Purge(FT_HANDLE handle, DWORD) {
  if (!Valid(handle)) return Fail(FT_INVALID_HANDLE, "the device is not open");
  ++counts_.purges;
  return FT_OK;
}

std::uint8_t SimKit::DrivenLines() const { return bitBang_ ? static_cast<std::uint8_t>(latch_ & mask_) : 0; }

std::uint8_t SimKit::Lines() const {
  std::uint8_t lines = DrivenLines();
  const bool senseDriven = bitBang_ && (mask_ & BitOf(BusLine::Sense)) != 0;
  if (!senseDriven) lines = WithLevel(lines, BusLine::Sense, chip_.SenseLevel());
  return lines;
}

void SimKit::UpdateChip() {
  const std::uint8_t lines = DrivenLines();
  ChipLevels levels;
  levels.supply = LevelOn(BusLine::Power, lines);
  levels.trig = LevelOn(BusLine::TrigB, lines);
  levels.reset = LevelOn(BusLine::ResetB, lines);
  levels.enable = LevelOn(BusLine::Enable, lines);
  chip_.Drive(levels, clock_.NowMicros());
}

}  // namespace quillon
