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

// Each driver describes its own failure (Driver::DescribeOpenFailure) with
// the function for its kind of error report. The detail texts are empty
// when there is nothing to add (the open succeeded).

// libftdi: its error code and text (with the libusb name the driver adds).
OpenFailureReason ClassifyLibftdiOpenFailure(FT_STATUS status, const DriverError& error);
std::string LibftdiOpenFailureDetail(FT_STATUS status, const DriverError& error,
                                     HostSystem host = kHostSystem);

// The D2XX library: the status FT_Open returned (kUnboundStatus when the
// library or its FT_Open is missing).
OpenFailureReason ClassifyD2xxOpenFailure(FT_STATUS status, HostSystem host = kHostSystem);
std::string D2xxOpenFailureDetail(FT_STATUS status, HostSystem host = kHostSystem);

// Any other driver (the simulated kit, test drivers): only its own words,
// "<name>: <text>", or nothing when it said nothing.
std::string PlainOpenFailureDetail(std::string_view driverName, FT_STATUS status, const DriverError& error);

// "FT_DEVICE_NOT_FOUND" for 2, and so on; "unknown status" past the table.
std::string_view D2xxStatusName(FT_STATUS status);

}  // namespace quillon
