#pragma once
// One DLP-USB245M (FT245BM) as the USB host sees it: its descriptors and
// strings, the FTDI vendor requests on the control endpoint and the two bulk
// endpoints, with the simulated board and chip (SimKit) behind the pins.
// Results are libusb's codes. A kit that has been unplugged answers every
// request with LIBUSB_ERROR_NO_DEVICE.

#include <libusb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link/clock.h"
#include "sim/sim_kit.h"
#include "tests/support/shared_claim.h"
#include "tests/usb_emu/emu_settings.h"

namespace quillon::usb_emu {

// Endpoints and strings of the kit.
inline constexpr unsigned char kBulkIn = 0x81;
inline constexpr unsigned char kBulkOut = 0x02;
inline constexpr std::uint16_t kMaxPacket = 64;
inline constexpr std::uint8_t kManufacturerString = 1;
inline constexpr std::uint8_t kProductString = 2;
inline constexpr std::uint8_t kSerialString = 3;

// What the whole bus shares: the faults of the settings, the folder of
// the claims other processes share, and when it was plugged in (the kits'
// plug and unplug times count from then).
struct BusFaults {
  long writesLeft = -1;  // bulk OUT transfers until the unplug; -1: never
  long bitModeStalls = 0;
  OpenError openError = OpenError::None;
  std::string shareDir;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

class EmulatedKit {
 public:
  EmulatedKit(const KitSetting& setting, BusFaults& faults, std::uint8_t address);
  EmulatedKit(const EmulatedKit&) = delete;
  EmulatedKit& operator=(const EmulatedKit&) = delete;

  const std::string& Serial() const { return serial_; }
  std::uint8_t Address() const { return address_; }
  // Not plugged in now: before its plug time, after its unplug time, or
  // pulled out by a fault. A production loop lists the bus from one thread
  // while others use their kits.
  bool Unplugged() const;
  SimKit& Board() { return board_; }

  libusb_device_descriptor DeviceDescriptor() const;
  // The one configuration, in storage the caller frees with FreeConfig.
  static libusb_config_descriptor* NewConfig();
  static void FreeConfig(libusb_config_descriptor* config);
  // The ASCII string of a string index; false for an index the kit lacks.
  bool String(std::uint8_t index, std::string& text) const;

  // "1-2": bus 1, the port libusb_get_port_numbers gives.
  std::string UsbPath() const;
  // A claim of this kit's interface, shared with other processes through
  // the bus's folder (none without one).
  std::unique_ptr<quillon::test::SharedClaim> NewClaim() const;
  // Another handle (another process's) holds the interface: usbfs is its
  // driver, not ftdi_sio.
  bool ClaimedElsewhere() const;
  // What libusb_kernel_driver_active says to a handle that has not claimed it.
  bool KernelDriverBound() const;

  int Open();
  int DetachKernelDriver();
  int ClaimInterface(int number, quillon::test::SharedClaim& claim);
  int SetConfiguration(int value);
  int Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
              unsigned char* data, std::uint16_t length);
  int Bulk(unsigned char endpoint, unsigned char* data, int length, int* transferred);

 private:
  int VendorOut(std::uint8_t request, std::uint16_t value, std::uint16_t index);
  int VendorIn(std::uint8_t request, std::uint16_t value, std::uint16_t index, unsigned char* data,
               std::uint16_t length);

  std::string serial_;
  BusFaults& faults_;
  std::uint8_t address_;
  SteadyClock clock_;  // real time: the chip's pulse rules hold under real sleeps
  SimKit board_;
  FT_HANDLE handle_ = nullptr;
  std::int64_t plugAtMicros_;
  std::optional<std::int64_t> unplugAtMicros_;
  std::atomic<bool> unplugged_ = false;
  std::atomic<bool> kernelDriver_ = true;  // ftdi_sio binds 0403:6001 when the kit is plugged in
  std::uint8_t latency_ = 16;  // ms, the chip's default (AN232B-04)
};

}  // namespace quillon::usb_emu
