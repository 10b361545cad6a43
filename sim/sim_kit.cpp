#include "sim/sim_kit.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <thread>
#include <utility>

#include "link/bus_lines.h"
#include "link/open_failure.h"

namespace quillon {
namespace {

ChipOptions ChipOptionsOf(const SimKitOptions& o) {
  ChipOptions c;
  c.internalCap = o.internalCap;
  c.config = o.config;
  c.trim = o.trim;
  c.configFaults = o.configFaults;
  c.trimFaults = o.trimFaults;
  c.programPulseMinMicros = o.programPulseMinMicros;
  return c;
}

// The list-only flag of FT_ListDevices: the number of devices.
constexpr DWORD kListNumberOnly = 0x80000000u;

// Taken as the program loads, before any kit is made.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

SimBench OneKit(SimKitOptions options) {
  SimBench bench;
  bench.kits.push_back(std::move(options));
  return bench;
}

}  // namespace

std::int64_t MicrosSinceProgramStart() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - kProgramStart)
      .count();
}

SimKit::SimKit(SimKitOptions options, Clock& clock) : SimKit(OneKit(std::move(options)), clock) {}

SimKit::SimKit(SimBench bench, Clock& clock) : bench_(std::move(bench)), clock_(clock) {
  if (bench_.kits.empty()) bench_.kits.emplace_back();
  for (const SimKitOptions& kit : bench_.kits) chips_.emplace_back(ChipOptionsOf(kit));
  faults_.resize(bench_.kits.size());
}

// One kit's entry points, with its planned faults in front. FT_Open and
// FT_OpenEx open this kit whatever they are given: the table the caller
// reaches has chosen it already.
EntryPoints SimKit::KitEntryPoints(int index) {
  EntryPoints e;
  e.FT_Write = [this](FT_HANDLE h, void* buffer, DWORD length, DWORD* written) {
    return Write(h, buffer, length, written);
  };
  e.FT_Read = [this](FT_HANDLE h, void* buffer, DWORD length, DWORD* read) { return Read(h, buffer, length, read); };
  e.FT_Open = [this, index](int, FT_HANDLE* handle) { return Open(index, handle); };
  e.FT_OpenEx = [this, index](void*, DWORD, FT_HANDLE* handle) { return Open(index, handle); };
  e.FT_ListDevices = [this](void* count, void*, DWORD flags) {
    if (flags != kListNumberOnly || count == nullptr) {
      return Fail(FT_NOT_SUPPORTED, "the simulated kit lists the number of devices only");
    }
    *static_cast<DWORD*>(count) = static_cast<DWORD>(PresentKits().size());
    return FT_STATUS{FT_OK};
  };
  e.FT_Close = [this](FT_HANDLE h) { return Close(h); };
  e.FT_ResetDevice = [this](FT_HANDLE h) {
    return Valid(h) ? FT_STATUS{FT_OK} : Fail(FT_INVALID_HANDLE, "the device is not open");
  };
  e.FT_Purge = [this](FT_HANDLE h, DWORD mask) { return Purge(h, mask); };
  e.FT_SetBitMode = [this](FT_HANDLE h, UCHAR mask, UCHAR mode) { return SetBitMode(h, mask, mode); };
  e.FT_GetBitMode = [this](FT_HANDLE h, UCHAR* pins) { return GetBitMode(h, pins); };
  const FaultPlan& plan = bench_.kits[static_cast<std::size_t>(index)].faults;
  if (!plan.Any()) return e;
  auto& injector = faults_[static_cast<std::size_t>(index)];
  if (!injector) injector = std::make_unique<FaultInjector>(plan);
  return injector->Wrap(std::move(e));
}

LoadOutcome SimKit::Load() {
  tables_.clear();
  for (int i = 0; i < KitCount(); ++i) tables_.push_back(KitEntryPoints(i));
  LoadOutcome outcome;
  outcome.library = &libraryToken_;
  EntryPoints& e = outcome.entries;
  // Calls on the device go to the table of the kit opened last.
  e.FT_Write = [this](FT_HANDLE h, void* buffer, DWORD length, DWORD* written) {
    if (written != nullptr) *written = 0;
    if (PulledOut()) return PulledOutFailure();
    return tables_[current_].FT_Write(h, buffer, length, written);
  };
  e.FT_Read = [this](FT_HANDLE h, void* buffer, DWORD length, DWORD* read) {
    if (read != nullptr) *read = 0;
    if (PulledOut()) return PulledOutFailure();
    return tables_[current_].FT_Read(h, buffer, length, read);
  };
  // Opening selects the kit first, so a failure to open it (its own
  // planned fault) is that kit's to explain.
  // An index counts the kits plugged in now, as a real bus's does.
  e.FT_Open = [this](int listed, FT_HANDLE* handle) {
    const std::vector<int> present = PresentKits();
    if (listed < 0 || listed >= static_cast<int>(present.size())) return Open(-1, handle);  // says why not
    const int index = present[static_cast<std::size_t>(listed)];
    if (!open_) current_ = index;
    return tables_[index].FT_Open(index, handle);
  };
  e.FT_OpenEx = [this](void* name, DWORD flags, FT_HANDLE* handle) {
    if (flags != FT_OPEN_BY_SERIAL_NUMBER || name == nullptr) {
      return Fail(FT_NOT_SUPPORTED, "the simulated kit opens by index or serial number only");
    }
    const std::string serial(static_cast<const char*>(name));
    for (const int i : PresentKits()) {
      if (bench_.kits[i].serial != serial) continue;
      if (!open_) current_ = i;
      return tables_[i].FT_OpenEx(name, flags, handle);
    }
    return OpenBySerial(serial, handle);  // says why not
  };
  e.FT_ListDevices = [this](void* count, void* buffer, DWORD flags) {
    return tables_[current_].FT_ListDevices(count, buffer, flags);
  };
  e.FT_Close = [this](FT_HANDLE h) { return tables_[current_].FT_Close(h); };
  e.FT_ResetDevice = [this](FT_HANDLE h) { return tables_[current_].FT_ResetDevice(h); };
  e.FT_Purge = [this](FT_HANDLE h, DWORD mask) {
    if (PulledOut()) return PulledOutFailure();
    return tables_[current_].FT_Purge(h, mask);
  };
  e.FT_SetBitMode = [this](FT_HANDLE h, UCHAR mask, UCHAR mode) {
    if (PulledOut()) return PulledOutFailure();
    return tables_[current_].FT_SetBitMode(h, mask, mode);
  };
  e.FT_GetBitMode = [this](FT_HANDLE h, UCHAR* pins) {
    if (PulledOut()) return PulledOutFailure();
    return tables_[current_].FT_GetBitMode(h, pins);
  };
  return outcome;
}

DriverError SimKit::LastError() const {
  if (const FaultInjector* faults = Faults(); faults != nullptr && faults->LastInjected()) {
    return *faults->LastInjected();
  }
  return lastError_;
}

bool SimKit::Present(int index) const {
  const SimKitOptions& kit = bench_.kits.at(static_cast<std::size_t>(index));
  if (kit.plugAtMicros <= 0 && !kit.unplugAtMicros) return true;
  const std::int64_t now = bench_.sinceStartMicros ? bench_.sinceStartMicros() : MicrosSinceProgramStart();
  return now >= kit.plugAtMicros && (!kit.unplugAtMicros || now < *kit.unplugAtMicros);
}

std::vector<int> SimKit::PresentKits() const {
  std::vector<int> present;
  for (int i = 0; i < KitCount(); ++i) {
    if (Present(i)) present.push_back(i);
  }
  return present;
}

KitList SimKit::ListKits() {
  KitList list;
  for (const int i : PresentKits()) {
    KitEntry entry;
    entry.index = static_cast<int>(list.kits.size());
    entry.serial = bench_.kits[i].serial;
    entry.description = std::string(kSimKitDescription);
    entry.driver = std::string(Name());
    // A made-up place: each kit on a port of its own of bus 1.
    const std::uint8_t port = static_cast<std::uint8_t>(i + 1);
    entry.usbPath = UsbPathOf(1, std::span(&port, 1));
    // As a USB driver lists a kit another program has open.
    if (bench_.kits[i].inUse) {
      entry.reachable = false;
      entry.reason = OpenFailureReason::InUse;
      entry.whyNot = OpenFailureSummary(entry.reason, "sim");
    }
    list.kits.push_back(std::move(entry));
  }
  return list;
}

void SimKit::BusLatency() const {
  if (bench_.latencyMicros <= 0) return;
  std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::microseconds(bench_.latencyMicros));
}

std::string SimKit::DescribeOpenFailure(FT_STATUS status) const {
  if (status == FT_DEVICE_NOT_OPENED && openRefusedInUse_) return InUseOpenFailureDetail();
  return Driver::DescribeOpenFailure(status);
}

FT_STATUS SimKit::PulledOutFailure() { return Fail(FT_IO_ERROR, "the simulated kit was pulled out"); }

FT_STATUS SimKit::Fail(FT_STATUS status, const char* text) {
  lastError_ = DriverError{static_cast<int>(status), text};
  return status;
}

FT_STATUS SimKit::Open(int deviceIndex, FT_HANDLE* handle) {
  openRefusedInUse_ = false;
  if (handle == nullptr) return Fail(FT_INVALID_PARAMETER, "no place for the handle");
  if (deviceIndex < 0 || deviceIndex >= KitCount()) {
    return Fail(FT_DEVICE_NOT_FOUND, KitCount() == 1 ? "the simulated kit is device 0"
                                                     : "no simulated kit has that index");
  }
  if (open_) return Fail(FT_DEVICE_NOT_OPENED, "the device is already open");
  openRefusedInUse_ = bench_.kits[static_cast<std::size_t>(deviceIndex)].inUse;
  if (openRefusedInUse_) return Fail(FT_DEVICE_NOT_OPENED, "another program has the simulated kit open");
  current_ = deviceIndex;
  open_ = true;
  ++counts_.opens;
  *handle = Handle();
  return FT_OK;
}

FT_STATUS SimKit::OpenBySerial(const std::string& serial, FT_HANDLE* handle) {
  openRefusedInUse_ = false;
  for (int i = 0; i < KitCount(); ++i) {
    if (bench_.kits[i].serial == serial) return Open(i, handle);
  }
  if (handle == nullptr) return Fail(FT_INVALID_PARAMETER, "no place for the handle");
  return Fail(FT_DEVICE_NOT_FOUND, "no simulated kit has that serial number");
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
  BusLatency();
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
  BusLatency();
  if (buffer == nullptr && length > 0) return Fail(FT_INVALID_PARAMETER, "no buffer");
  ++counts_.reads;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  for (DWORD i = 0; i < length; ++i) bytes[i] = Lines();
  if (read != nullptr) *read = length;
  return FT_OK;
}

FT_STATUS SimKit::SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode) {
  if (!Valid(handle)) return Fail(FT_INVALID_HANDLE, "the device is not open");
  BusLatency();
  ++counts_.bitModes;
  mask_ = mask;
  bitBang_ = mode != 0;
  UpdateChip();
  return FT_OK;
}

FT_STATUS SimKit::GetBitMode(FT_HANDLE handle, UCHAR* pins) {
  if (!Valid(handle)) return Fail(FT_INVALID_HANDLE, "the device is not open");
  BusLatency();
  if (pins == nullptr) return Fail(FT_INVALID_PARAMETER, "no place for the pins");
  ++counts_.pinReads;
  *pins = Lines();
  return FT_OK;
}

FT_STATUS SimKit::Purge(FT_HANDLE handle, DWORD) {
  if (!Valid(handle)) return Fail(FT_INVALID_HANDLE, "the device is not open");
  BusLatency();
  ++counts_.purges;
  return FT_OK;
}

std::uint8_t SimKit::DrivenLines() const { return bitBang_ ? static_cast<std::uint8_t>(latch_ & mask_) : 0; }

std::uint8_t SimKit::Lines() const {
  std::uint8_t lines = DrivenLines();
  const bool senseDriven = bitBang_ && (mask_ & BitOf(BusLine::Sense)) != 0;
  if (!senseDriven) lines = WithLevel(lines, BusLine::Sense, Chip().SenseLevel());
  return lines;
}

void SimKit::UpdateChip() {
  const std::uint8_t lines = DrivenLines();
  ChipLevels levels;
  levels.supply = LevelOn(BusLine::Power, lines);
  levels.trig = LevelOn(BusLine::TrigB, lines);
  levels.reset = LevelOn(BusLine::ResetB, lines);
  levels.enable = LevelOn(BusLine::Enable, lines);
  Chip().Drive(levels, clock_.NowMicros());
}

}  // namespace quillon
