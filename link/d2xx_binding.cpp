#include "link/d2xx_binding.h"

#include <string>


namespace quillon {
int D2xx::LoadD2xx(Driver& driver) {
  driver_ = &driver;
  LoadOutcome outcome = driver.Load();
  Binding.LibraryHandle = outcome.library;
  if (Binding.LibraryHandle == nullptr) {
    reporter_.Show(outcome.failureMessage);
    return 1;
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
  resolve(Binding.FT_Write, e.FT_Write);
  resolve(Binding.FT_Read, e.FT_Read);
  resolve(Binding.FT_Open, e.FT_Open);
  resolve(Binding.FT_OpenEx, e.FT_OpenEx);
  resolve(Binding.FT_ListDevices, e.FT_ListDevices);
  resolve(Binding.FT_Close, e.FT_Close);
  resolve(Binding.FT_ResetDevice, e.FT_ResetDevice);
  resolve(Binding.FT_Purge, e.FT_Purge);
  resolve(Binding.FT_SetBitMode, e.FT_SetBitMode);
  resolve(Binding.FT_GetBitMode, e.FT_GetBitMode);
  if (missing) {
    reporter_.Show("Error: Can't Find " + std::string(kEntryPointNames[bound]));
    return 1;
  }
  return 0;
}

std::string D2xx::DescribeOpenFailure(FT_STATUS status) const {
  if (driver_ == nullptr) return {};
  return driver_->DescribeOpenFailure(status);
}

FT_STATUS D2xx::D2xxOpen(int deviceIndex) {
  if (!Binding.FT_Open) {
    reporter_.Show("FT_Open is not valid!");
    return kUnboundStatus;
  }
  return Binding.FT_Open(deviceIndex, &DeviceHandle);
}

FT_STATUS D2xx::D2xxWrite(void* buffer, DWORD length, DWORD* bytesWritten) {
  if (!Binding.FT_Write) {
    reporter_.Show("FT_Write is not valid!");
    return kUnboundStatus;
  }
  return Binding.FT_Write(DeviceHandle, buffer, length, bytesWritten);
}

FT_STATUS D2xx::D2xxPurge(DWORD mask) {
  if (!Binding.FT_Purge) {
    reporter_.Show("FT_Purge is not valid!");
    return kUnboundStatus;
  }
  return Binding.FT_Purge(DeviceHandle, mask);
}

FT_STATUS D2xx::D2xxSetBitMode(UCHAR mask, UCHAR mode) {
  if (!Binding.FT_SetBitMode) {
    reporter_.Show("FT_SetBitMode is not valid!");
    return kUnboundStatus;
  }
  return Binding.FT_SetBitMode(DeviceHandle, mask, mode);
}

FT_STATUS D2xx::D2xxGetBitMode(UCHAR* mode) {
  if (!Binding.FT_GetBitMode) {
    reporter_.Show("FT_GetBitMode is not valid!");
    return kUnboundStatus;
  }
  return Binding.FT_GetBitMode(DeviceHandle, mode);
}

}  // namespace quillon
