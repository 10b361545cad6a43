#pragma once
// Why the kit could not be opened and what the user can do about it: the
// detail under "Error: Could not open a device". Built only from what the
// driver itself reported (the FT_Open status, the driver's error code and
// text), never from a guess about the machine.

#include <string>
#include <string_view>

#include "link/driver.h"
#include "link/open_failure_reason.h"

namespace quillon {

enum class HostSystem { Linux, Windows, Other };

#if defined(_WIN32)
inline constexpr HostSystem kHostSystem = HostSystem::Windows;
#elif defined(__linux__)
inline constexpr HostSystem kHostSystem = HostSystem::Linux;
#else
inline constexpr HostSystem kHostSystem = HostSystem::Other;
#endif

// Each driver describes its own failure (Driver::DescribeOpenFailure) with
// the function for its kind of error report. The detail texts are empty
// when there is nothing to add (the open succeeded).

// What the libftdi driver adds to libftdi's "unable to claim usb device"
// when libusb finds no kernel driver bound and the claim busy: another
// program has claimed the interface (in use), not ftdi_sio (held).
inline constexpr std::string_view kClaimedByAnotherProgram =
    "LIBUSB_ERROR_BUSY, no kernel driver bound: another program has claimed the interface";

// libftdi: its error code and text (with the libusb name the driver adds).
OpenFailureReason ClassifyLibftdiOpenFailure(FT_STATUS status, const DriverError& error);
std::string LibftdiOpenFailureDetail(FT_STATUS status, const DriverError& error,
                                     HostSystem host = kHostSystem);

// The D2XX library: the status FT_Open returned (kUnboundStatus when the
// library or its FT_Open is missing), and whether the library's device list
// marks the kit open (FT_FLAGS_OPENED): another program has it, not a
// missing permission or a kernel driver.
OpenFailureReason ClassifyD2xxOpenFailure(FT_STATUS status, HostSystem host = kHostSystem, bool listedOpen = false);
std::string D2xxOpenFailureDetail(FT_STATUS status, HostSystem host = kHostSystem, bool listedOpen = false);

// Any other driver (the simulated kit, test drivers): only its own words,
// "<name>: <text>", or nothing when it said nothing.
std::string PlainOpenFailureDetail(std::string_view driverName, FT_STATUS status, const DriverError& error);

// The first line of the detail for that reason: what a kit list says of a
// kit it cannot open. Empty for None.
std::string OpenFailureSummary(OpenFailureReason reason, std::string_view driverName,
                               HostSystem host = kHostSystem);

// The whole detail for a kit another program has open (the same words for
// every driver, the simulated kit's state file included).
std::string InUseOpenFailureDetail();

// "FT_DEVICE_NOT_FOUND" for 2, and so on; "unknown status" past the table.
std::string_view D2xxStatusName(FT_STATUS status);

}  // namespace quillon
