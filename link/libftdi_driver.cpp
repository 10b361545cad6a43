#include "link/libftdi_driver.h"

#include <ftdi.h>
#include <libusb.h>

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "link/open_failure.h"

namespace quillon {
namespace {

std::string ClaimState(libusb_device_handle* device);

class LibftdiDriver final : public Driver {
 public:
  ~LibftdiDriver() override {
    if (context_ != nullptr) {
      if (open_) ftdi_usb_close(context_);
      ftdi_free(context_);
    }
  }

  std::string_view Name() const override { return "libftdi"; }

  LoadOutcome Load() override {
    LoadOutcome outcome;
    outcome.library = this;  // nothing to load: the library is linked in
    EntryPoints& e = outcome.entries;
    e.FT_Open = [this](int index, FT_HANDLE* handle) { return Open(index, handle); };
    e.FT_OpenEx = [this](void* name, DWORD flags, FT_HANDLE* handle) { return OpenEx(name, flags, handle); };
    e.FT_ListDevices = [](void*, void*, DWORD) -> FT_STATUS { return FT_NOT_SUPPORTED; };
    e.FT_Close = [this](FT_HANDLE handle) { return Close(handle); };
    e.FT_ResetDevice = [this](FT_HANDLE handle) {
      return Check(handle, [this] { return ftdi_usb_reset(context_); });
    };
    e.FT_Write = [this](FT_HANDLE handle, void* buffer, DWORD length, DWORD* written) {
      return Write(handle, buffer, length, written);
    };
    e.FT_Read = [this](FT_HANDLE handle, void* buffer, DWORD length, DWORD* read) {
      return Read(handle, buffer, length, read);
    };
    e.FT_Purge = [this](FT_HANDLE handle, DWORD mask) { return Purge(handle, mask); };
    e.FT_SetBitMode = [this](FT_HANDLE handle, UCHAR mask, UCHAR mode) {
      return Check(handle, [&] { return ftdi_set_bitmode(context_, mask, mode); });
    };
    e.FT_GetBitMode = [this](FT_HANDLE handle, UCHAR* pins) {
      return Check(handle, [&] { return ftdi_read_pins(context_, pins); });
    };
    return outcome;
  }

  DriverError LastError() const override { return lastError_; }
  KitList ListKits() override;
  std::string DescribeOpenFailure(FT_STATUS status) const override {
    return LibftdiOpenFailureDetail(status, lastError_);
  }

 private:
  FT_HANDLE Handle() { return this; }

  void Remember(int code) {
    lastError_.code = code;
    const char* text = context_ != nullptr ? ftdi_get_error_string(context_) : nullptr;
    lastError_.text = text != nullptr ? text : "";
  }

  // Runs a libftdi call on an open device; a negative result is an I/O error.
  template <typename Call>
  FT_STATUS Check(FT_HANDLE handle, Call call) {
    if (!open_ || handle != Handle()) return FT_INVALID_HANDLE;
    const int result = call();
    if (result < 0) {
      Remember(result);
      return FT_IO_ERROR;
    }
    return FT_OK;
  }

  FT_STATUS Open(int index, FT_HANDLE* handle) {
    const unsigned int position = static_cast<unsigned int>(index < 0 ? 0 : index);
    return OpenWith(handle, position, nullptr, [&] {
      return ftdi_usb_open_desc_index(context_, kKitVendorId, kKitProductId, nullptr, nullptr, position);
    });
  }

  // By serial number (or USB description): libftdi reads each kit's strings
  // until one matches.
  FT_STATUS OpenEx(void* name, DWORD flags, FT_HANDLE* handle) {
    if (name == nullptr) return FT_INVALID_PARAMETER;
    if (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_DESCRIPTION) return FT_NOT_SUPPORTED;
    const char* text = static_cast<const char*>(name);
    const char* description = flags == FT_OPEN_BY_DESCRIPTION ? text : nullptr;
    const char* serial = flags == FT_OPEN_BY_SERIAL_NUMBER ? text : nullptr;
    // Reading the strings opens every kit in turn: the first that cannot be
    // opened is the one libftdi gave up on.
    return OpenWith(handle, kAnyPosition, serial, [&] {
      return ftdi_usb_open_desc(context_, kKitVendorId, kKitProductId, description, serial);
    });
  }

  static constexpr unsigned int kAnyPosition = ~0u;

  // position: the kit's among those with the kit's USB id, or kAnyPosition
  // with its serial number (null when it was not opened by one).
  template <typename OpenCall>
  FT_STATUS OpenWith(FT_HANDLE* handle, unsigned int position, const char* serial, OpenCall open) {
    if (handle == nullptr) return FT_INVALID_PARAMETER;
    if (open_) {
      *handle = Handle();
      return FT_OK;
    }
    if (context_ == nullptr) context_ = ftdi_new();
    if (context_ == nullptr) {
      lastError_ = {-1, "ftdi_new failed (out of memory or no USB support)"};
      return FT_INSUFFICIENT_RESOURCES;
    }
    const int result = open();
    if (result < 0) {
      Remember(result);
      // libftdi 1.5 reports a failed libusb_open() as -4 and drops libusb's
      // reason, which tells a missing permission from other faults.
      if (result == -4) {
        const int libusb = LibusbOpenResult(position);
        lastError_.text += std::string(" (libusb: ") + libusb_error_name(libusb) + ")";
      }
      // -5: the claim failed, whether ftdi_sio holds the interface or
      // another program has claimed it; libusb tells which.
      if (result == -5) lastError_.text += WhyNotClaimed(position, serial);
      // -3: no device with the id; everything else: found but not opened.
      return result == -3 ? FT_DEVICE_NOT_FOUND : FT_DEVICE_NOT_OPENED;
    }
    open_ = true;
    *handle = Handle();
    return FT_OK;
  }

  // Opens and closes again the device libftdi failed to open, the way
  // ftdi_usb_open_desc_index walks the list (it opens every matching device
  // up to the index), and returns libusb's own result.
  int LibusbOpenResult(unsigned int index) {
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_->usb_ctx, &list);
    if (count < 0) return static_cast<int>(count);
    int result = LIBUSB_ERROR_NOT_FOUND;
    for (ssize_t i = 0; i < count; ++i) {
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(list[i], &descriptor) < 0) continue;
      if (descriptor.idVendor != kKitVendorId || descriptor.idProduct != kKitProductId) continue;
      libusb_device_handle* device = nullptr;
      result = libusb_open(list[i], &device);
      if (result == LIBUSB_SUCCESS) libusb_close(device);
      if (result != LIBUSB_SUCCESS || index == 0) break;
      --index;
      result = LIBUSB_ERROR_NOT_FOUND;
    }
    libusb_free_device_list(list, 1);
    return result;
  }

  // Why the kit libftdi failed to claim cannot be claimed, as libusb sees
  // it now: a kernel driver bound to its interface, or none and the claim
  // busy (another program's). Empty when it cannot tell (the kit has gone,
  // or the claim went through this time).
  std::string WhyNotClaimed(unsigned int position, const char* serial) {
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_->usb_ctx, &list);
    if (count < 0) return {};
    std::string why;
    for (ssize_t i = 0; i < count; ++i) {
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(list[i], &descriptor) < 0) continue;
      if (descriptor.idVendor != kKitVendorId || descriptor.idProduct != kKitProductId) continue;
      libusb_device_handle* device = nullptr;
      if (libusb_open(list[i], &device) != LIBUSB_SUCCESS) continue;
      bool chosen = false;
      if (serial != nullptr) {
        unsigned char text[128] = {};
        chosen = descriptor.iSerialNumber != 0 &&
                 libusb_get_string_descriptor_ascii(device, descriptor.iSerialNumber, text, sizeof text) >= 0 &&
                 std::string_view(reinterpret_cast<const char*>(text)) == serial;
      } else {
        chosen = position-- == 0;
      }
      if (chosen) why = ClaimState(device);
      libusb_close(device);
      if (chosen) break;
    }
    libusb_free_device_list(list, 1);
    return why;
  }

  FT_STATUS Close(FT_HANDLE handle) {
    FT_STATUS status = Check(handle, [this] { return ftdi_usb_close(context_); });
    open_ = false;
    return status;
  }

  FT_STATUS Write(FT_HANDLE handle, void* buffer, DWORD length, DWORD* written) {
    int count = 0;
    FT_STATUS status = Check(handle, [&] {
      count = ftdi_write_data(context_, static_cast<const unsigned char*>(buffer),
                              static_cast<int>(length));
      return count;
    });
    if (written != nullptr) *written = status == FT_OK ? static_cast<DWORD>(count) : 0;
    if (status == FT_OK && static_cast<DWORD>(count) != length) {
      lastError_ = {0, "short write"};
      return FT_IO_ERROR;
    }
    return status;
  }

  FT_STATUS Read(FT_HANDLE handle, void* buffer, DWORD length, DWORD* read) {
    int count = 0;
    FT_STATUS status = Check(handle, [&] {
      count = ftdi_read_data(context_, static_cast<unsigned char*>(buffer), static_cast<int>(length));
      return count;
    });
    if (read != nullptr) *read = status == FT_OK ? static_cast<DWORD>(count) : 0;
    return status;
  }

  FT_STATUS Purge(FT_HANDLE handle, DWORD mask) {
    if (mask & FT_PURGE_RX) {
      FT_STATUS status = Check(handle, [this] { return ftdi_tciflush(context_); });
      if (status != FT_OK) return status;
    }
    if (mask & 2u) return Check(handle, [this] { return ftdi_tcoflush(context_); });
    return open_ && handle == Handle() ? FT_OK : FT_INVALID_HANDLE;
  }

  ftdi_context* context_ = nullptr;
  bool open_ = false;
  DriverError lastError_;
};

// Whether the interface of an open device can be claimed, as words for the
// driver's error: a kernel driver bound to it (libftdi detaches ftdi_sio,
// unless it cannot), or none and the claim busy: another program has it.
// Empty when the claim goes through (it is given back at once).
std::string ClaimState(libusb_device_handle* device) {
  if (libusb_kernel_driver_active(device, 0) == 1) return " (libusb: a kernel driver is bound to the interface)";
  const int claimed = libusb_claim_interface(device, 0);
  if (claimed == LIBUSB_SUCCESS) {
    libusb_release_interface(device, 0);
    return {};
  }
  if (claimed == LIBUSB_ERROR_BUSY) return " (libusb: " + std::string(kClaimedByAnotherProgram) + ")";
  return std::string(" (libusb: ") + libusb_error_name(claimed) + ")";
}

// The state of one kit as listing finds it: its strings need libusb_open
// (permission); an interface some other program has claimed cannot be
// claimed again (the kit is in use). A kit the kernel's ftdi_sio holds
// counts as reachable: libftdi releases it when it opens the kit.
void Inspect(ftdi_context* context, libusb_device* device, KitEntry& entry) {
  char description[128] = {};
  char serial[128] = {};
  const int result =
      ftdi_usb_get_strings(context, device, nullptr, 0, description, sizeof description, serial, sizeof serial);
  DriverError error;
  if (result < 0) {
    error = {result, ftdi_get_error_string(context)};
    if (result == -4) {
      libusb_device_handle* handle = nullptr;
      const int opened = libusb_open(device, &handle);
      if (opened == LIBUSB_SUCCESS) libusb_close(handle);
      error.text += std::string(" (libusb: ") + libusb_error_name(opened) + ")";
    }
  } else {
    entry.serial = serial;
    entry.description = description;
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) == LIBUSB_SUCCESS) {
      if (libusb_kernel_driver_active(handle, 0) != 1) {
        if (const std::string claim = ClaimState(handle); !claim.empty()) {
          error = {-5, "unable to claim usb device" + claim};
        }
      }
      libusb_close(handle);
    }
  }
  if (error.code == 0) return;
  entry.reachable = false;
  entry.reason = ClassifyLibftdiOpenFailure(FT_DEVICE_NOT_OPENED, error);
  entry.whyNot = OpenFailureSummary(entry.reason, "libftdi");
  entry.whyNot += " (libftdi: " + error.text + ")";
}

KitList LibftdiDriver::ListKits() {
  KitList list;
  ftdi_context* context = ftdi_new();
  if (context == nullptr) {
    list.available = false;
    list.error = "libftdi: ftdi_new failed (out of memory or no USB support)";
    return list;
  }
  ftdi_device_list* devices = nullptr;
  const int count = ftdi_usb_find_all(context, &devices, kKitVendorId, kKitProductId);
  if (count < 0) {
    list.available = false;
    list.error = std::string("libftdi: ") + ftdi_get_error_string(context);
  }
  int index = 0;
  for (ftdi_device_list* d = devices; d != nullptr; d = d->next) {
    KitEntry entry;
    entry.index = index++;
    entry.driver = "libftdi";
    std::uint8_t ports[7] = {};  // USB 3 allows 7 tiers of hubs
    const int depth = libusb_get_port_numbers(d->dev, ports, static_cast<int>(std::size(ports)));
    if (depth > 0) {
      entry.usbPath = UsbPathOf(libusb_get_bus_number(d->dev), std::span(ports, static_cast<std::size_t>(depth)));
    }
    Inspect(context, d->dev, entry);
    list.kits.push_back(std::move(entry));
  }
  ftdi_list_free(&devices);
  ftdi_free(context);
  return list;
}

}  // namespace

std::unique_ptr<Driver> MakeLibftdiDriver() { return std::make_unique<LibftdiDriver>(); }
bool LibftdiBuiltIn() { return true; }

}  // namespace quillon
