#pragma once
// Why the kit could not be opened and what the user can do about it: the
// detail under "Error: Could not open a device". Built only from what the
// driver itself reported (the FT_Open status, the driver's error code and
// text), never from a guess about the machine.

#include <string>
#include <string_view>

#include "link/driver.h"

namespace quillon {

enum class HostSystem { Linux, Windows, Other };

#if defined(_WIN32)
inline constexpr HostSystem kHostSystem = HostSystem::Windows;
#elif defined(__linux__)
inline constexpr HostSystem kHostSystem = HostSystem::Linux;
#else
inline constexpr HostSystem kHostSystem = HostSystem::Other;
#endif

enum class OpenFailureReason {
  None,               // opened, or nothing useful to add
  NoBoard,            // no device with the kit's USB id
  NoPermission,       // found, but this user may not open it
  HeldByOtherDriver,  // found, but ftdi_sio or another program holds it
  LibraryMissing,     // the D2XX library (or its FT_Open) is not there
  D2xxCannotOpen,     // the D2XX library on Linux found the kit, could not open it
  Unexplained,        // a failure without a known way out: the driver's own words
};

OpenFailureReason ClassifyOpenFailure(std::string_view driverName, FT_STATUS status,
                                      const DriverError& error, HostSystem host = kHostSystem);

// The message box's detail text; empty when there is nothing to add (the
// open succeeded, or the simulated kit failed without saying why).
std::string OpenFailureDetail(std::string_view driverName, FT_STATUS status,
                              const DriverError& error, HostSystem host = kHostSystem);

// "FT_DEVICE_NOT_FOUND" for 2, and so on; "unknown status" past the table.
std::string_view D2xxStatusName(FT_STATUS status);

}  // namespace quillon
