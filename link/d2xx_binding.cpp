#include "link/d2xx_binding.h"

#include <string>

namespace quillon {

bool D2xxBinding::LoadD2xx(Driver& driver, Notices& notices) {
  driver_ = &driver;
  LoadOutcome outcome = driver.Load();
  libraryHandle_ = outcome.library;
  if (libraryHandle_ == nullptr) {
    notices.Add(outcome.failureMessage);
    return false;
  }
  // Resolve in order; each field is stored before it is tested, and the
  // first missing one leaves itself and all later ones unbound.
  std::size_t bound = 0;
  bool missing = false;
  auto resolve = [&](auto& field, const auto& offered) {
    if (missing) return;
    field = offered;
    if (field) {
      ++bound;
    } else {
      missing = true;
    }
  };
  const EntryPoints& e = outcome.entries;
  resolve(entries_.FT_Write, e.FT_Write);
  resolve(entries_.FT_Read, e.FT_Read);
  resolve(entries_.FT_Open, e.FT_Open);
  resolve(entries_.FT_OpenEx, e.FT_OpenEx);
  resolve(entries_.FT_ListDevices, e.FT_ListDevices);
  resolve(entries_.FT_Close, e.FT_Close);
  resolve(entries_.FT_ResetDevice, e.FT_ResetDevice);
  resolve(entries_.FT_Purge, e.FT_Purge);
  resolve(entries_.FT_SetBitMode, e.FT_SetBitMode);
  resolve(entries_.FT_GetBitMode, e.FT_GetBitMode);
  if (missing) {
    notices.Add("Error: Can't Find " + std::string(kEntryPointNames[bound]));
    return false;
  }
  return true;
}

std::string D2xxBinding::DescribeOpenFailure(FT_STATUS status) const {
  if (driver_ == nullptr) return {};
  return driver_->DescribeOpenFailure(status);
}

FT_STATUS D2xxBinding::D2xxOpen(int deviceIndex, Notices& notices) {
  if (!entries_.FT_Open) {
    notices.Add("FT_Open is not valid!");
    return kUnboundStatus;
  }
  return entries_.FT_Open(deviceIndex, &deviceHandle_);
}

FT_STATUS D2xxBinding::D2xxOpenBySerial(const std::string& serial, Notices& notices) {
  if (!entries_.FT_OpenEx) {
    notices.Add("FT_OpenEx is not valid!");
    return kUnboundStatus;
  }
  // FT_OpenEx takes the name as a non-const pointer; it only reads it.
  std::string name = serial;
  return entries_.FT_OpenEx(name.data(), FT_OPEN_BY_SERIAL_NUMBER, &deviceHandle_);
}

FT_STATUS D2xxBinding::D2xxWrite(void* buffer, DWORD length, DWORD* bytesWritten, Notices& notices) {
  if (!entries_.FT_Write) {
    notices.Add("FT_Write is not valid!");
    return kUnboundStatus;
  }
  return entries_.FT_Write(deviceHandle_, buffer, length, bytesWritten);
}

FT_STATUS D2xxBinding::D2xxPurge(DWORD mask, Notices& notices) {
  if (!entries_.FT_Purge) {
    notices.Add("FT_Purge is not valid!");
    return kUnboundStatus;
  }
  return entries_.FT_Purge(deviceHandle_, mask);
}

FT_STATUS D2xxBinding::D2xxSetBitMode(UCHAR mask, UCHAR mode, Notices& notices) {
  if (!entries_.FT_SetBitMode) {
    notices.Add("FT_SetBitMode is not valid!");
    return kUnboundStatus;
  }
  return entries_.FT_SetBitMode(deviceHandle_, mask, mode);
}

FT_STATUS D2xxBinding::D2xxGetBitMode(UCHAR* mode, Notices& notices) {
  if (!entries_.FT_GetBitMode) {
    notices.Add("FT_GetBitMode is not valid!");
    return kUnboundStatus;
  }
  return entries_.FT_GetBitMode(deviceHandle_, mode);
}

FT_STATUS D2xxBinding::D2xxClose(Notices& notices) {
  if (!entries_.FT_Close) {
    notices.Add("FT_Close is not valid!");
    return kUnboundStatus;
  }
  const FT_STATUS status = entries_.FT_Close(deviceHandle_);
  deviceHandle_ = nullptr;
  return status;
}

}  // namespace quillon
