#pragma once
// Run-time binding of the D2XX entry points and the guarded calls through
// which every use of the device goes. A guarded call never calls an unbound
// entry point: it notes that in the operation's notices and returns 1.
// Each call is told where the operation collects its notices; the binding
// keeps none of its own.

#include <string>

#include "link/driver.h"
#include "link/notices.h"

namespace quillon {

// What a guarded call returns when its entry point is not bound (the
// library, or that entry point, is missing).
inline constexpr FT_STATUS kUnboundStatus = 1;

class D2xxBinding {
 public:
  // Loads the driver and resolves the ten entry points in order; stops at
  // the first one missing. True when all ten are bound; otherwise the
  // message of the step that failed is in notices.
  bool LoadD2xx(Driver& driver, Notices& notices);

  FT_STATUS D2xxOpen(int deviceIndex, Notices& notices);
  // The device with that serial number, through FT_OpenEx.
  FT_STATUS D2xxOpenBySerial(const std::string& serial, Notices& notices);
  FT_STATUS D2xxWrite(void* buffer, DWORD length, DWORD* bytesWritten, Notices& notices);
  FT_STATUS D2xxPurge(DWORD mask, Notices& notices);
  FT_STATUS D2xxSetBitMode(UCHAR mask, UCHAR mode, Notices& notices);
  FT_STATUS D2xxGetBitMode(UCHAR* mode, Notices& notices);
  // Gives the device back (FT_Close); the handle is forgotten either way.
  FT_STATUS D2xxClose(Notices& notices);

  // Why an open failed and what the user can do, from the bound driver's
  // own account of it (empty when it has nothing to add).
  std::string DescribeOpenFailure(FT_STATUS status) const;

  // The bound driver's own account of its latest failure.
  DriverError LastDriverError() const { return driver_ != nullptr ? driver_->LastError() : DriverError{}; }

  // The loaded library (null when loading failed) and what was resolved.
  void* LibraryHandle() const { return libraryHandle_; }
  const EntryPoints& Entries() const { return entries_; }
  FT_HANDLE DeviceHandle() const { return deviceHandle_; }

 private:
  EntryPoints entries_;
  void* libraryHandle_ = nullptr;
  FT_HANDLE deviceHandle_ = nullptr;
  const Driver* driver_ = nullptr;
};

}  // namespace quillon
