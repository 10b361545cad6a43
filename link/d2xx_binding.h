#pragma once
// Run-time binding of the D2XX entry points and the guarded calls through
// which every use of the device goes. A guarded call never calls an unbound
// entry point: it reports it and returns 1.

#include <string>

#include "link/driver.h"
#include "link/report.h"

namespace quillon {

// What a guarded call returns when its entry point is not bound (the
// library, or that entry point, is missing).
inline constexpr FT_STATUS kUnboundStatus = 1;

struct D2xxBinding : EntryPoints {
  void* LibraryHandle = nullptr;
};

class D2xx {
 public:
  explicit D2xx(const Reporter& reporter) : reporter_(reporter) {}

  // Loads the driver and resolves the ten entry points in order; stops at
  // the first one missing. 0 when all ten are bound, 1 after a message.
  int LoadD2xx(Driver& driver);

  FT_STATUS D2xxOpen(int deviceIndex);
  FT_STATUS D2xxWrite(void* buffer, DWORD length, DWORD* bytesWritten);
  FT_STATUS D2xxPurge(DWORD mask);
  FT_STATUS D2xxSetBitMode(UCHAR mask, UCHAR mode);
  FT_STATUS D2xxGetBitMode(UCHAR* mode);

  // Why an open failed and what the user can do, from the bound driver's
  // own account of it (empty when it has nothing to add).
  std::string DescribeOpenFailure(FT_STATUS status) const;

  // The bound driver's own account of its latest failure.
  DriverError LastDriverError() const { return driver_ != nullptr ? driver_->LastError() : DriverError{}; }

  D2xxBinding Binding;
  FT_HANDLE DeviceHandle = nullptr;

 private:
  const Reporter& reporter_;
  const Driver* driver_ = nullptr;
};

}  // namespace quillon
