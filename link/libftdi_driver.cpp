#include "link/libftdi_driver.h"

#include <ftdi.h>
#include <libusb.h>

#include <string>

#include "link/open_failure.h"

namespace quillon {
namespace {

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
    e.FT_OpenEx = [](void*, DWORD, FT_HANDLE*) -> FT_STATUS { return FT_NOT_SUPPORTED; };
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
    const int result =
        ftdi_usb_open_desc_index(context_, kKitVendorId, kKitProductId, nullptr, nullptr,
                                 static_cast<unsigned int>(index < 0 ? 0 : index));
    if (result < 0) {
      Remember(result);
      // libftdi 1.5 reports a failed libusb_open() as -4 and drops libusb's
      // reason, which tells a missing permission from other faults.
      if (result == -4) {
        const int libusb = LibusbOpenResult(static_cast<unsigned int>(index < 0 ? 0 : index));
        lastError_.text += std::string(" (libusb: ") + libusb_error_name(libusb) + ")";
      }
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

}  // namespace

std::unique_ptr<Driver> MakeLibftdiDriver() { return std::make_unique<LibftdiDriver>(); }
bool LibftdiBuiltIn() { return true; }

}  // namespace quillon
