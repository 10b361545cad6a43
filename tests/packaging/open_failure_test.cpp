#include "link/open_failure.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace quillon::test {
namespace {

// Each driver describes its own failure with the function for its kind of
// report; the tables name the driver.
OpenFailureReason ClassifyOpenFailure(std::string_view driver, FT_STATUS status, const DriverError& error,
                                      HostSystem host) {
  if (driver == "libftdi") return ClassifyLibftdiOpenFailure(status, error);
  if (driver == "d2xx") return ClassifyD2xxOpenFailure(status, host);
  return PlainOpenFailureDetail(driver, status, error).empty() ? OpenFailureReason::None
                                                               : OpenFailureReason::Unexplained;
}

std::string OpenFailureDetail(std::string_view driver, FT_STATUS status, const DriverError& error,
                              HostSystem host) {
  if (driver == "libftdi") return LibftdiOpenFailureDetail(status, error, host);
  if (driver == "d2xx") return D2xxOpenFailureDetail(status, host);
  return PlainOpenFailureDetail(driver, status, error);
}

using R = OpenFailureReason;
constexpr HostSystem kLinux = HostSystem::Linux;
constexpr HostSystem kWindows = HostSystem::Windows;

struct ReasonCase {
  const char* driver;
  FT_STATUS status;
  int code;
  const char* text;
  HostSystem host;
  OpenFailureReason expected;
};

// What the drivers report at open: libftdi 1.5's code and text (with the
// libusb name our libftdi driver adds to -4), the D2XX status of FT_Open.
const ReasonCase kReasonCases[] = {
    {"libftdi", FT_OK, 0, "", kLinux, R::None},
    {"libftdi", FT_DEVICE_NOT_FOUND, -3, "device not found", kLinux, R::NoBoard},
    {"libftdi", FT_DEVICE_NOT_FOUND, -3,
     "unable to set usb configuration. Make sure the default FTDI driver is not in use", kLinux,
     R::HeldByOtherDriver},
    {"libftdi", FT_DEVICE_NOT_OPENED, -4, "usb_open() failed (libusb: LIBUSB_ERROR_ACCESS)", kLinux,
     R::NoPermission},
    {"libftdi", FT_DEVICE_NOT_OPENED, -4, "libusb_open() failed (libusb: LIBUSB_ERROR_ACCESS)",
     kLinux, R::NoPermission},
    {"libftdi", FT_DEVICE_NOT_OPENED, -4, "usb_open() failed (libusb: LIBUSB_ERROR_NO_DEVICE)",
     kLinux, R::NoBoard},
    {"libftdi", FT_DEVICE_NOT_OPENED, -4, "usb_open() failed (libusb: LIBUSB_ERROR_NO_MEM)", kLinux,
     R::Unexplained},
    {"libftdi", FT_DEVICE_NOT_OPENED, -4, "usb_open() failed", kLinux, R::Unexplained},
    {"libftdi", FT_DEVICE_NOT_OPENED, -5,
     "unable to claim usb device. Make sure the default FTDI driver is not in use", kLinux,
     R::HeldByOtherDriver},
    {"libftdi", FT_DEVICE_NOT_OPENED, -5,
     "unable to claim usb device. Make sure the default FTDI driver is not in use (libusb: LIBUSB_ERROR_BUSY, no "
     "kernel driver bound: another program has claimed the interface)",
     kLinux, R::InUse},
    {"libftdi", FT_DEVICE_NOT_OPENED, -5,
     "unable to claim usb device. Make sure the default FTDI driver is not in use (libusb: a kernel driver is "
     "bound to the interface)",
     kLinux, R::HeldByOtherDriver},
    {"libftdi", FT_DEVICE_NOT_OPENED, -8, "inappropriate permissions on device!", kLinux,
     R::NoPermission},
    {"libftdi", FT_DEVICE_NOT_OPENED, -8, "unable to fetch product description", kLinux,
     R::Unexplained},
    {"libftdi", FT_DEVICE_NOT_OPENED, -11, "libusb_detach_kernel_driver() failed", kLinux,
     R::HeldByOtherDriver},
    {"libftdi", FT_DEVICE_NOT_OPENED, -11, "ftdi context invalid", kLinux, R::Unexplained},
    {"libftdi", FT_DEVICE_NOT_OPENED, -6, "ftdi_usb_reset failed", kLinux, R::Unexplained},
    {"libftdi", FT_DEVICE_NOT_OPENED, -12, "libusb_get_device_list() failed", kLinux,
     R::Unexplained},
    {"libftdi", FT_INVALID_PARAMETER, 0, "", kLinux, R::Unexplained},
    {"d2xx", FT_OK, 0, "", kLinux, R::None},
    {"d2xx", FT_DEVICE_NOT_FOUND, 0, "", kLinux, R::NoBoard},
    {"d2xx", FT_DEVICE_NOT_OPENED, 0, "", kLinux, R::D2xxCannotOpen},
    {"d2xx", FT_IO_ERROR, 0, "", kLinux, R::D2xxCannotOpen},
    {"d2xx", FT_INVALID_HANDLE, 0, "", kLinux, R::LibraryMissing},
    {"d2xx", FT_DEVICE_NOT_FOUND, 0, "", kWindows, R::NoBoard},
    {"d2xx", FT_INVALID_HANDLE, 0, "", kWindows, R::LibraryMissing},
    {"d2xx", FT_DEVICE_NOT_OPENED, 0, "", kWindows, R::Unexplained},
    {"sim", FT_DEVICE_NOT_OPENED, 0, "", kLinux, R::None},
    {"sim", FT_DEVICE_NOT_OPENED, 0, "board unplugged (fault injected)", kLinux, R::Unexplained},
};

void PrintTo(const ReasonCase& c, std::ostream* os) {
  *os << c.driver << " status " << c.status << " error " << c.code << " \"" << c.text << "\""
      << (c.host == kWindows ? " on Windows" : " on Linux");
}

class ReasonTable : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ReasonTable, TakesTheReasonFromTheDriversOwnError) {
  const ReasonCase& c = GetParam();
  EXPECT_EQ(ClassifyOpenFailure(c.driver, c.status, {c.code, c.text}, c.host), c.expected);
  EXPECT_EQ(OpenFailureDetail(c.driver, c.status, {c.code, c.text}, c.host).empty(),
            c.expected == R::None);
}

INSTANTIATE_TEST_SUITE_P(OpenFailure, ReasonTable, ::testing::ValuesIn(kReasonCases),
                         [](const auto& info) {
                           return std::string(info.param.driver) + "_" + std::to_string(info.index);
                         });

struct DetailCase {
  const char* name;
  const char* driver;
  FT_STATUS status;
  int code;
  const char* text;
  HostSystem host;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

const DetailCase kDetailCases[] = {
    {"LibftdiNoBoard", "libftdi", FT_DEVICE_NOT_FOUND, -3, "device not found", kLinux,
     {"0403:6001", "Plug the kit's USB cable", "lsusb -d 0403:6001",
      "libftdi: device not found (error -3)"},
     {"udev", "ftdi_sio"}},
    {"LibftdiNoPermission", "libftdi", FT_DEVICE_NOT_OPENED, -4,
     "usb_open() failed (libusb: LIBUSB_ERROR_ACCESS)", kLinux,
     {"permission denied", "/usr/lib/udev/rules.d/70-quillon.rules",
      "sudo udevadm control --reload-rules",
      "sudo udevadm trigger --subsystem-match=usb --attr-match=idVendor=0403",
      "libftdi: usb_open() failed (libusb: LIBUSB_ERROR_ACCESS) (error -4)"},
     {"rmmod"}},
    {"LibftdiHeldBySerialDriver", "libftdi", FT_DEVICE_NOT_OPENED, -5,
     "unable to claim usb device. Make sure the default FTDI driver is not in use", kLinux,
     {"ftdi_sio", "sudo rmmod ftdi_sio", "blacklist ftdi_sio",
      "libftdi: unable to claim usb device. Make sure the default FTDI driver is not in use "
      "(error -5)"},
     {"udevadm"}},
    {"LibftdiInUse", "libftdi", FT_DEVICE_NOT_OPENED, -5,
     "unable to claim usb device. Make sure the default FTDI driver is not in use (libusb: LIBUSB_ERROR_BUSY, no "
     "kernel driver bound: another program has claimed the interface)",
     kLinux,
     {"The kit is in use by another program: another Quillon panel, quillonctl run or script has it open.\n"
      "Wait until that program ends, or close it, and try again; or choose another kit.\n\nlibftdi: unable to "
      "claim usb device"},
     {"rmmod", "udevadm"}},
    {"LibftdiUnexplainedQuotesTheDriver", "libftdi", FT_DEVICE_NOT_OPENED, -6,
     "ftdi_usb_reset failed", kLinux,
     {"unplug the kit", "libftdi: ftdi_usb_reset failed (error -6)"},
     {"udevadm", "rmmod"}},
    {"LibftdiAdviceIsLinuxOnly", "libftdi", FT_DEVICE_NOT_OPENED, -8,
     "inappropriate permissions on device!", kWindows,
     {"libftdi: inappropriate permissions on device! (error -8)"},
     {"udevadm", "rmmod"}},
    {"D2xxOnLinuxCannotOpen", "d2xx", FT_DEVICE_NOT_OPENED, 0, "", kLinux,
     {"sudo rmmod ftdi_sio", "70-quillon.rules", "quillon --driver libftdi",
      "D2XX: FT_Open returned 3 (FT_DEVICE_NOT_OPENED)"},
     {}},
    {"D2xxOnLinuxNoBoard", "d2xx", FT_DEVICE_NOT_FOUND, 0, "", kLinux,
     {"0403:6001", "D2XX: FT_Open returned 2 (FT_DEVICE_NOT_FOUND)"},
     {"rmmod"}},
    {"D2xxOnLinuxLibraryMissing", "d2xx", FT_INVALID_HANDLE, 0, "", kLinux,
     {"libftd2xx.so", "LD_LIBRARY_PATH=", "sudo ldconfig", "quillon --driver libftdi"},
     {"FT_INVALID_HANDLE", "Ftd2xx.dll"}},
    {"D2xxOnWindowsLibraryMissing", "d2xx", FT_INVALID_HANDLE, 0, "", kWindows,
     {"Ftd2xx.dll"},
     {"LD_LIBRARY_PATH", "libftd2xx.so"}},
    {"D2xxOnWindowsNoBoard", "d2xx", FT_DEVICE_NOT_FOUND, 0, "", kWindows,
     {"0403:6001", "Plug the kit's USB cable"},
     {"lsusb"}},
    {"SimulatedKitSaysWhy", "sim", FT_DEVICE_NOT_OPENED, 0, "board unplugged (fault injected)",
     kLinux,
     {"sim: board unplugged (fault injected)"},
     {"udev", "0403:6001"}},
};

void PrintTo(const DetailCase& c, std::ostream* os) { *os << c.name; }

class DetailTable : public ::testing::TestWithParam<DetailCase> {};

TEST_P(DetailTable, GivesTheReasonAndTheWayOut) {
  const DetailCase& c = GetParam();
  const std::string detail = OpenFailureDetail(c.driver, c.status, {c.code, c.text}, c.host);
  for (const std::string& part : c.present) {
    EXPECT_NE(detail.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << detail;
  }
  for (const std::string& part : c.absent) {
    EXPECT_EQ(detail.find(part), std::string::npos) << "unexpected: " << part << "\nin:\n" << detail;
  }
}

INSTANTIATE_TEST_SUITE_P(OpenFailure, DetailTable, ::testing::ValuesIn(kDetailCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rule the permission advice quotes is the rule the package installs.
TEST(OpenFailure, PermissionAdviceQuotesTheInstalledUdevRule) {
  std::ifstream file(QUILLON_UDEV_RULE_FILE);
  ASSERT_TRUE(file.is_open()) << QUILLON_UDEV_RULE_FILE;
  std::vector<std::string> rules;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line[0] != '#') rules.push_back(line);
  }
  ASSERT_EQ(rules.size(), 1u);
  const std::string detail = OpenFailureDetail(
      "libftdi", FT_DEVICE_NOT_OPENED, {-8, "inappropriate permissions on device!"}, kLinux);
  EXPECT_NE(detail.find("  " + rules[0] + "\n"), std::string::npos) << detail;
}

// A kit the D2XX device list marks open is in use by another program, on
// any system, whatever FT_Open said (but no kit, or no library).
TEST(OpenFailure, AKitTheD2xxListMarksOpenIsInUse) {
  for (const HostSystem host : {kLinux, kWindows}) {
    EXPECT_EQ(ClassifyD2xxOpenFailure(FT_DEVICE_NOT_OPENED, host, true), R::InUse);
    EXPECT_EQ(ClassifyD2xxOpenFailure(FT_IO_ERROR, host, true), R::InUse);
    EXPECT_EQ(ClassifyD2xxOpenFailure(FT_DEVICE_NOT_FOUND, host, true), R::NoBoard);
    EXPECT_EQ(ClassifyD2xxOpenFailure(FT_INVALID_HANDLE, host, true), R::LibraryMissing);
    EXPECT_EQ(D2xxOpenFailureDetail(FT_DEVICE_NOT_OPENED, host, true),
              "The kit is in use by another program: another Quillon panel, quillonctl run or script has it open.\n"
              "Wait until that program ends, or close it, and try again; or choose another kit.\n\n"
              "D2XX: FT_Open returned 3 (FT_DEVICE_NOT_OPENED); the device list marks the kit open "
              "(FT_FLAGS_OPENED)");
  }
  EXPECT_EQ(OpenFailureSummary(R::InUse, "d2xx", kWindows),
            "The kit is in use by another program: another Quillon panel, quillonctl run or script has it open.");
}

TEST(OpenFailure, NamesD2xxStatuses) {
  EXPECT_EQ(D2xxStatusName(FT_OK), "FT_OK");
  EXPECT_EQ(D2xxStatusName(FT_DEVICE_NOT_OPENED), "FT_DEVICE_NOT_OPENED");
  EXPECT_EQ(D2xxStatusName(FT_OTHER_ERROR), "FT_OTHER_ERROR");
  EXPECT_EQ(D2xxStatusName(19), "FT_DEVICE_LIST_NOT_READY");
  EXPECT_EQ(D2xxStatusName(20), "unknown status");
  EXPECT_EQ(D2xxStatusName(0xFFFFFFFFu), "unknown status");
}

}  // namespace
}  // namespace quillon::test
