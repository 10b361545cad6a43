#include "link/open_failure.h"

#include <iterator>
#include <string>

#include "link/d2xx_binding.h"

namespace quillon {
namespace {

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// libftdi 1.5 (ftdi_usb_open_desc_index, ftdi_usb_open_dev) reuses codes
// across steps (-3 is both "device not found" and a failed configuration),
// so every case looks at the code and the text together. The libftdi driver
// adds libusb's own name for a failed libusb_open(), which libftdi drops.
OpenFailureReason ClassifyLibftdi(const DriverError& error) {
  const std::string_view text = error.text;
  switch (error.code) {
    case -3:
      if (Contains(text, "device not found")) return OpenFailureReason::NoBoard;
      if (Contains(text, "unable to set usb configuration")) {
        return OpenFailureReason::HeldByOtherDriver;
      }
      break;
    case -4:
      if (Contains(text, "usb_open() failed")) {
        if (Contains(text, "LIBUSB_ERROR_ACCESS")) return OpenFailureReason::NoPermission;
        if (Contains(text, "LIBUSB_ERROR_NO_DEVICE")) return OpenFailureReason::NoBoard;
      }
      break;
    case -5:
      if (Contains(text, "unable to claim usb device")) {
        return Contains(text, kClaimedByAnotherProgram) ? OpenFailureReason::InUse
                                                         : OpenFailureReason::HeldByOtherDriver;
      }
      break;
    case -8:
      if (Contains(text, "inappropriate permissions")) return OpenFailureReason::NoPermission;
      break;
    case -11:  // libftdi before 1.5 gave up when ftdi_sio would not let go
      if (Contains(text, "libusb_detach_kernel_driver() failed")) {
        return OpenFailureReason::HeldByOtherDriver;
      }
      break;
    default:
      break;
  }
  return OpenFailureReason::Unexplained;
}

OpenFailureReason ClassifyD2xx(FT_STATUS status, HostSystem host, bool listedOpen) {
  if (status == FT_DEVICE_NOT_FOUND) return OpenFailureReason::NoBoard;
  if (status == kUnboundStatus) return OpenFailureReason::LibraryMissing;
  if (listedOpen) return OpenFailureReason::InUse;
  if (host == HostSystem::Linux) return OpenFailureReason::D2xxCannotOpen;
  return OpenFailureReason::Unexplained;
}

std::string LibftdiReport(const DriverError& error) {
  if (error.text.empty() && error.code == 0) return {};
  return "libftdi: " + (error.text.empty() ? std::string("no text") : error.text) + " (error " +
         std::to_string(error.code) + ")";
}

std::string D2xxReport(FT_STATUS status, bool listedOpen) {
  return "D2XX: FT_Open returned " + std::to_string(status) + " (" + std::string(D2xxStatusName(status)) + ")" +
         (listedOpen ? "; the device list marks the kit open (FT_FLAGS_OPENED)" : "");
}

constexpr const char* kUdevRule =
    "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"0403\", ATTR{idProduct}==\"6001\", TAG+=\"uaccess\"";

std::string NoBoardText(HostSystem host) {
  std::string text =
      "No kit was found: no USB device with the id 0403:6001 is attached.\n"
      "Plug the kit's USB cable into this computer";
  if (host == HostSystem::Linux) text += " (lsusb -d 0403:6001 then lists it)";
  text += " and start Quillon again.";
  return text;
}

std::string NoPermissionText() {
  return std::string(
             "The kit is attached, but this user may not use it (permission denied).\n"
             "Quillon's udev rule gives the user logged in at this computer access to the kit; "
             "the quillon package installs it as /usr/lib/udev/rules.d/70-quillon.rules:\n"
             "  ") +
         kUdevRule +
         "\n"
         "After installing or changing the rule, reload it and apply it to the attached kit "
         "(or unplug the kit and plug it in again):\n"
         "  sudo udevadm control --reload-rules\n"
         "  sudo udevadm trigger --subsystem-match=usb --attr-match=idVendor=0403\n"
         "The rule serves a local desktop login, not a remote (ssh) session.";
}

std::string InUseText() {
  return "The kit is in use by another program: another Quillon panel, quillonctl run or script "
         "has it open.\n"
         "Wait until that program ends, or close it, and try again; or choose another kit.";
}

std::string HeldText() {
  return "The kit is attached, but another driver holds it: the kernel's ftdi_sio serial "
         "driver (the kit then shows up as /dev/ttyUSB0 or similar) or another program that "
         "has the kit open.\n"
         "Close any other program that uses the kit, or release the kit from the serial driver:\n"
         "  sudo rmmod ftdi_sio\n"
         "To keep ftdi_sio off for good, blacklist it (this also disables other FTDI serial "
         "adapters):\n"
         "  echo 'blacklist ftdi_sio' | sudo tee /etc/modprobe.d/quillon-ftdi_sio.conf";
}

std::string LibraryMissingText(HostSystem host) {
  if (host == HostSystem::Windows) {
    return "FTDI's D2XX library (Ftd2xx.dll) is missing or incomplete, so there is no device "
           "to open.\n"
           "Install FTDI's D2XX driver, or put Ftd2xx.dll next to quillon.exe, and start Quillon "
           "again.";
  }
  return "FTDI's D2XX library (libftd2xx.so) is missing or incomplete, so there is no device "
         "to open.\n"
         "Install the library from FTDI, then copy libftd2xx.so to /usr/local/lib and run "
         "sudo ldconfig, or name its folder when you start Quillon:\n"
         "  LD_LIBRARY_PATH=/path/to/folder quillon --driver d2xx\n"
         "Or use the libftdi driver, which needs no extra library: quillon --driver libftdi";
}

std::string D2xxCannotOpenText() {
  return "FTDI's D2XX library found the kit but could not open it. On Linux that library "
         "cannot share the kit with the kernel's ftdi_sio serial driver, and it needs write "
         "access to the USB device:\n"
         "  sudo rmmod ftdi_sio   (the driver returns when the kit is plugged in again)\n"
         "  and Quillon's udev rule for access without root (/usr/lib/udev/rules.d/70-quillon.rules)\n"
         "Or use the libftdi driver, which releases the serial driver by itself: "
         "quillon --driver libftdi";
}

std::string UnexplainedText(std::string_view driverName) {
  return "The " + std::string(driverName) +
         " driver could not open the kit. Close any other program that uses it, unplug the "
         "kit, plug it in again and start Quillon again.";
}

}  // namespace

std::string_view D2xxStatusName(FT_STATUS status) {
  static constexpr std::string_view kNames[] = {
      "FT_OK",
      "FT_INVALID_HANDLE",
      "FT_DEVICE_NOT_FOUND",
      "FT_DEVICE_NOT_OPENED",
      "FT_IO_ERROR",
      "FT_INSUFFICIENT_RESOURCES",
      "FT_INVALID_PARAMETER",
      "FT_INVALID_BAUD_RATE",
      "FT_DEVICE_NOT_OPENED_FOR_ERASE",
      "FT_DEVICE_NOT_OPENED_FOR_WRITE",
      "FT_FAILED_TO_WRITE_DEVICE",
      "FT_EEPROM_READ_FAILED",
      "FT_EEPROM_WRITE_FAILED",
      "FT_EEPROM_ERASE_FAILED",
      "FT_EEPROM_NOT_PRESENT",
      "FT_EEPROM_NOT_PROGRAMMED",
      "FT_INVALID_ARGS",
      "FT_NOT_SUPPORTED",
      "FT_OTHER_ERROR",
      "FT_DEVICE_LIST_NOT_READY",
  };
  if (status < std::size(kNames)) return kNames[status];
  return "unknown status";
}

OpenFailureReason ClassifyLibftdiOpenFailure(FT_STATUS status, const DriverError& error) {
  if (status == FT_OK) return OpenFailureReason::None;
  return ClassifyLibftdi(error);
}

OpenFailureReason ClassifyD2xxOpenFailure(FT_STATUS status, HostSystem host, bool listedOpen) {
  if (status == FT_OK) return OpenFailureReason::None;
  return ClassifyD2xx(status, host, listedOpen);
}

namespace {

// The udev and ftdi_sio advice only holds on Linux.
std::string AdviceFor(OpenFailureReason reason, std::string_view driverName, HostSystem host) {
  const bool onLinux = host == HostSystem::Linux;
  switch (reason) {
    case OpenFailureReason::NoBoard:
      return NoBoardText(host);
    case OpenFailureReason::NoPermission:
      return onLinux ? NoPermissionText() : UnexplainedText(driverName);
    case OpenFailureReason::HeldByOtherDriver:
      return onLinux ? HeldText() : UnexplainedText(driverName);
    case OpenFailureReason::InUse:
      return InUseText();
    case OpenFailureReason::LibraryMissing:
      return LibraryMissingText(host);
    case OpenFailureReason::D2xxCannotOpen:
      return D2xxCannotOpenText();
    case OpenFailureReason::Unexplained:
    case OpenFailureReason::None:
      break;
  }
  return UnexplainedText(driverName);
}

std::string WithReport(std::string text, const std::string& report) {
  if (!report.empty()) text += "\n\n" + report;
  return text;
}

}  // namespace

std::string OpenFailureSummary(OpenFailureReason reason, std::string_view driverName, HostSystem host) {
  if (reason == OpenFailureReason::None) return {};
  std::string text = AdviceFor(reason, driverName, host);
  if (const auto end = text.find('\n'); end != std::string::npos) text.erase(end);
  return text;
}

std::string LibftdiOpenFailureDetail(FT_STATUS status, const DriverError& error, HostSystem host) {
  const OpenFailureReason reason = ClassifyLibftdiOpenFailure(status, error);
  if (reason == OpenFailureReason::None) return {};
  return WithReport(AdviceFor(reason, "libftdi", host), LibftdiReport(error));
}

std::string D2xxOpenFailureDetail(FT_STATUS status, HostSystem host, bool listedOpen) {
  const OpenFailureReason reason = ClassifyD2xxOpenFailure(status, host, listedOpen);
  if (reason == OpenFailureReason::None) return {};
  // With the library missing FT_Open never ran: no status worth quoting.
  if (reason == OpenFailureReason::LibraryMissing) return AdviceFor(reason, "d2xx", host);
  return WithReport(AdviceFor(reason, "d2xx", host), D2xxReport(status, reason == OpenFailureReason::InUse));
}

std::string InUseOpenFailureDetail() { return InUseText(); }

std::string PlainOpenFailureDetail(std::string_view driverName, FT_STATUS status, const DriverError& error) {
  if (status == FT_OK || error.text.empty()) return {};
  return std::string(driverName) + ": " + error.text;
}

std::string Driver::DescribeOpenFailure(FT_STATUS status) const {
  return PlainOpenFailureDetail(Name(), status, LastError());
}

}  // namespace quillon
