#include "tests/support/recording_driver.h"

namespace quillon::test {

FT_STATUS RecordingDriver::Record(const std::string& name, std::uint32_t a, std::uint32_t b) {
  calls.push_back({name, a, b});
  const int n = ++counts_[name];
  if (auto it = failAt.find(name); it != failAt.end()) {
    if (auto at = it->second.find(n); at != it->second.end()) return at->second;
  }
  if (auto it = failAlways.find(name); it != failAlways.end()) return it->second;
  return FT_OK;
}

void RecordingDriver::ClearCalls() {
  calls.clear();
  counts_.clear();
}

int RecordingDriver::Count(const std::string& name) const {
  auto it = counts_.find(name);
  return it == counts_.end() ? 0 : it->second;
}

std::vector<std::uint8_t> RecordingDriver::Writes() const {
  std::vector<std::uint8_t> bytes;
  for (const Call& c : calls) {
    if (c.name == "FT_Write") bytes.push_back(static_cast<std::uint8_t>(c.a));
  }
  return bytes;
}

LoadOutcome RecordingDriver::Load() {
  LoadOutcome outcome;
  if (loadFails) {
    outcome.failureMessage = "recording driver: load refused";
    return outcome;
  }
  outcome.library = &token_;
  EntryPoints& e = outcome.entries;
  e.FT_Write = [this](FT_HANDLE, void* buffer, DWORD length, DWORD* written) {
    const std::uint32_t byte = length > 0 ? *static_cast<UCHAR*>(buffer) : 0;
    FT_STATUS s = Record("FT_Write", byte, length);
    if (written != nullptr) *written = s == FT_OK ? length : 0;
    return s;
  };
  e.FT_Read = [this](FT_HANDLE, void*, DWORD, DWORD*) { return Record("FT_Read"); };
  e.FT_Open = [this](int index, FT_HANDLE* handle) {
    FT_STATUS s = Record("FT_Open", static_cast<std::uint32_t>(index));
    if (s == FT_OK) *handle = &token_;
    return s;
  };
  e.FT_OpenEx = [this](void*, DWORD, FT_HANDLE*) { return Record("FT_OpenEx"); };
  e.FT_ListDevices = [this](void*, void*, DWORD) { return Record("FT_ListDevices"); };
  e.FT_Close = [this](FT_HANDLE) { return Record("FT_Close"); };
  e.FT_ResetDevice = [this](FT_HANDLE) { return Record("FT_ResetDevice"); };
  e.FT_Purge = [this](FT_HANDLE, DWORD mask) { return Record("FT_Purge", mask); };
  e.FT_SetBitMode = [this](FT_HANDLE, UCHAR mask, UCHAR mode) {
    return Record("FT_SetBitMode", mask, mode);
  };
  e.FT_GetBitMode = [this](FT_HANDLE, UCHAR* value) {
    FT_STATUS s = Record("FT_GetBitMode");
    if (s == FT_OK) *value = pins;
    return s;
  };
  auto drop = [this](const char* name, auto& slot) {
    if (missing.count(name)) slot = nullptr;
  };
  drop("FT_Write", e.FT_Write);
  drop("FT_Read", e.FT_Read);
  drop("FT_Open", e.FT_Open);
  drop("FT_OpenEx", e.FT_OpenEx);
  drop("FT_ListDevices", e.FT_ListDevices);
  drop("FT_Close", e.FT_Close);
  drop("FT_ResetDevice", e.FT_ResetDevice);
  drop("FT_Purge", e.FT_Purge);
  drop("FT_SetBitMode", e.FT_SetBitMode);
  drop("FT_GetBitMode", e.FT_GetBitMode);
  return outcome;
}

}  // namespace quillon::test
