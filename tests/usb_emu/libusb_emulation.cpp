// The part of libusb-1.0's interface that libftdi1 (1.5) and Quillon's own
// libftdi driver use, answered by emulated kits instead of the kernel's
// usbfs. Built as libusb-1.0.so.0 in a folder of its own, so a process run
// with that folder first in LD_LIBRARY_PATH gets it in place of the system's
// library and the real libftdi1 runs on it unchanged.
//
// The types and prototypes come from Debian's libusb.h, libusb's published
// interface: libftdi was compiled against that header, so the structures it
// fills or reads (descriptors, struct libusb_transfer with its inline fill
// helpers) must have exactly its layout, and the compiler checks every
// definition below against the published prototype.
//
// One thread: libftdi's synchronous calls run to completion at once; an
// asynchronous transfer is carried out when it is submitted and its callback
// runs from the next libusb_handle_events_timeout(_completed).

#include <libusb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tests/usb_emu/emulated_kit.h"
#include "tests/usb_emu/usb_emu_control.h"

using quillon::usb_emu::BusFaults;
using quillon::usb_emu::EmulatedKit;
using quillon::usb_emu::EmuSettings;

struct libusb_context {
  std::deque<libusb_transfer*> completed;  // callbacks still to run
};

struct libusb_device {
  libusb_context* context;
  EmulatedKit* kit;
  int references;
};

struct libusb_device_handle {
  libusb_device* device;
  bool claimed;
  std::unique_ptr<quillon::test::SharedClaim> claim;  // dropped with the handle, as usbfs drops it
};

namespace {

// The bus: the kits plugged in, shared by every context of the process.
struct Bus {
  EmuSettings settings;
  BusFaults faults;
  std::vector<std::unique_ptr<EmulatedKit>> kits;
  std::FILE* trace = nullptr;

  void Plug() {
    kits.clear();
    if (trace != nullptr && trace != stderr) std::fclose(trace);
    trace = nullptr;
    settings = quillon::usb_emu::ReadEmuSettings();
    faults = BusFaults{settings.failAfterWrites, settings.stallBitModes, settings.openError, settings.shareDir,
                       std::chrono::steady_clock::now()};
    std::uint8_t address = 2;
    for (const auto& kit : settings.kits) kits.push_back(std::make_unique<EmulatedKit>(kit, faults, address++));
    if (settings.tracePath == "stderr") {
      trace = stderr;
    } else if (!settings.tracePath.empty()) {
      trace = std::fopen(settings.tracePath.c_str(), "w");
      if (trace != nullptr) std::setvbuf(trace, nullptr, _IOLBF, 0);
    }
    for (const std::string& problem : settings.problems) std::fprintf(stderr, "usb emulation: %s\n", problem.c_str());
  }
};

Bus& TheBus() {
  static Bus* bus = [] {
    auto* b = new Bus;  // never destroyed: handles may outlive static destruction
    b->Plug();
    return b;
  }();
  return *bus;
}

libusb_context g_defaultContext;

libusb_context* ContextOf(libusb_context* ctx) { return ctx != nullptr ? ctx : &g_defaultContext; }

template <typename... Args>
void Trace(const char* format, Args... args) {
  if (std::FILE* f = TheBus().trace) {
    std::fprintf(f, format, args...);
    std::fputc('\n', f);
  }
}

const char* SerialOf(const libusb_device_handle* handle) {
  return handle != nullptr ? handle->device->kit->Serial().c_str() : "-";
}

int Transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length, int* transferred) {
  if (handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (!handle->claimed) return LIBUSB_ERROR_NOT_FOUND;  // usbfs: not claimed
  const int result = handle->device->kit->Bulk(endpoint, data, length, transferred);
  Trace("%s bulk %02x length %d -> %d (%d)", SerialOf(handle), endpoint, length, result,
        transferred != nullptr ? *transferred : -1);
  return result;
}

}  // namespace

// ---- contexts

int libusb_init(libusb_context** ctx) {
  TheBus();
  if (ctx != nullptr) *ctx = new (std::nothrow) libusb_context;
  if (ctx != nullptr && *ctx == nullptr) return LIBUSB_ERROR_NO_MEM;
  return LIBUSB_SUCCESS;
}

void libusb_exit(libusb_context* ctx) {
  if (ctx != nullptr && ctx != &g_defaultContext) delete ctx;
}

// ---- devices

ssize_t libusb_get_device_list(libusb_context* ctx, libusb_device*** list) {
  if (list == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  std::vector<EmulatedKit*> present;
  for (const auto& kit : TheBus().kits) {
    if (!kit->Unplugged()) present.push_back(kit.get());
  }
  auto** devices = static_cast<libusb_device**>(std::calloc(present.size() + 1, sizeof(libusb_device*)));
  if (devices == nullptr) return LIBUSB_ERROR_NO_MEM;
  for (std::size_t i = 0; i < present.size(); ++i) {
    devices[i] = new libusb_device{ContextOf(ctx), present[i], 1};
  }
  *list = devices;
  return static_cast<ssize_t>(present.size());
}

void libusb_free_device_list(libusb_device** list, int unref_devices) {
  if (list == nullptr) return;
  if (unref_devices != 0) {
    for (libusb_device** d = list; *d != nullptr; ++d) libusb_unref_device(*d);
  }
  std::free(list);
}

libusb_device* libusb_ref_device(libusb_device* dev) {
  if (dev != nullptr) ++dev->references;
  return dev;
}

void libusb_unref_device(libusb_device* dev) {
  if (dev != nullptr && --dev->references == 0) delete dev;
}

uint8_t libusb_get_bus_number(libusb_device*) { return 1; }

uint8_t libusb_get_device_address(libusb_device* dev) { return dev != nullptr ? dev->kit->Address() : 0; }

int libusb_get_port_numbers(libusb_device* dev, uint8_t* port_numbers, int port_numbers_len) {
  if (dev == nullptr || port_numbers == nullptr || port_numbers_len < 1) return LIBUSB_ERROR_OVERFLOW;
  port_numbers[0] = static_cast<uint8_t>(dev->kit->Address() - 1);
  return 1;
}

int libusb_get_device_descriptor(libusb_device* dev, libusb_device_descriptor* desc) {
  if (dev == nullptr || desc == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  *desc = dev->kit->DeviceDescriptor();
  return LIBUSB_SUCCESS;
}

int libusb_get_config_descriptor(libusb_device* dev, uint8_t config_index, libusb_config_descriptor** config) {
  if (dev == nullptr || config == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (config_index != 0) return LIBUSB_ERROR_NOT_FOUND;
  *config = EmulatedKit::NewConfig();
  return LIBUSB_SUCCESS;
}

void libusb_free_config_descriptor(libusb_config_descriptor* config) { EmulatedKit::FreeConfig(config); }

// ---- handles

int libusb_open(libusb_device* dev, libusb_device_handle** dev_handle) {
  if (dev == nullptr || dev_handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  const int result = dev->kit->Open();
  Trace("%s open -> %d", dev->kit->Serial().c_str(), result);
  if (result != LIBUSB_SUCCESS) return result;
  *dev_handle = new libusb_device_handle{libusb_ref_device(dev), false, dev->kit->NewClaim()};
  return LIBUSB_SUCCESS;
}

void libusb_close(libusb_device_handle* dev_handle) {
  if (dev_handle == nullptr) return;
  Trace("%s close", SerialOf(dev_handle));
  libusb_unref_device(dev_handle->device);
  delete dev_handle;
}

int libusb_kernel_driver_active(libusb_device_handle* dev_handle, int interface_number) {
  if (dev_handle == nullptr || interface_number != 0) return LIBUSB_ERROR_INVALID_PARAM;
  return !dev_handle->claimed && dev_handle->device->kit->KernelDriverBound() ? 1 : 0;
}

int libusb_detach_kernel_driver(libusb_device_handle* dev_handle, int interface_number) {
  if (dev_handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (interface_number != 0) {
    errno = EINVAL;  // usbfs on an interface the device lacks
    return LIBUSB_ERROR_INVALID_PARAM;
  }
  const int result = dev_handle->device->kit->DetachKernelDriver();
  const int savedErrno = errno;
  Trace("%s detach kernel driver -> %d", SerialOf(dev_handle), result);
  errno = savedErrno;  // libftdi reads errno after a failed detach
  return result;
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle* dev_handle, int enable) {
  if (dev_handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  Trace("%s auto detach %d", SerialOf(dev_handle), enable);
  return LIBUSB_SUCCESS;
}

int libusb_get_configuration(libusb_device_handle* dev_handle, int* config) {
  if (dev_handle == nullptr || config == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (dev_handle->device->kit->Unplugged()) return LIBUSB_ERROR_NO_DEVICE;
  *config = 1;  // configured since the kernel enumerated it
  return LIBUSB_SUCCESS;
}

int libusb_set_configuration(libusb_device_handle* dev_handle, int configuration) {
  if (dev_handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  const int result = dev_handle->device->kit->SetConfiguration(configuration);
  Trace("%s set configuration %d -> %d", SerialOf(dev_handle), configuration, result);
  return result;
}

int libusb_claim_interface(libusb_device_handle* dev_handle, int interface_number) {
  if (dev_handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  const int result = dev_handle->device->kit->ClaimInterface(interface_number, *dev_handle->claim);
  Trace("%s claim interface %d -> %d", SerialOf(dev_handle), interface_number, result);
  if (result == LIBUSB_SUCCESS) dev_handle->claimed = true;
  return result;
}

int libusb_release_interface(libusb_device_handle* dev_handle, int interface_number) {
  if (dev_handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  Trace("%s release interface %d", SerialOf(dev_handle), interface_number);
  if (interface_number != 0 || !dev_handle->claimed) return LIBUSB_ERROR_NOT_FOUND;
  dev_handle->claimed = false;
  dev_handle->claim->Release();
  return dev_handle->device->kit->Unplugged() ? LIBUSB_ERROR_NO_DEVICE : LIBUSB_SUCCESS;
}

int libusb_get_string_descriptor_ascii(libusb_device_handle* dev_handle, uint8_t desc_index, unsigned char* data,
                                       int length) {
  if (dev_handle == nullptr || data == nullptr || length <= 0 || desc_index == 0) return LIBUSB_ERROR_INVALID_PARAM;
  if (dev_handle->device->kit->Unplugged()) return LIBUSB_ERROR_NO_DEVICE;
  std::string text;
  if (!dev_handle->device->kit->String(desc_index, text)) return LIBUSB_ERROR_PIPE;
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(length - 1));
  std::memcpy(data, text.data(), count);
  data[count] = 0;
  return static_cast<int>(count);
}

// ---- synchronous transfers

int libusb_control_transfer(libusb_device_handle* dev_handle, uint8_t request_type, uint8_t bRequest, uint16_t wValue,
                            uint16_t wIndex, unsigned char* data, uint16_t wLength, unsigned int) {
  if (dev_handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  const int result = dev_handle->device->kit->Control(request_type, bRequest, wValue, wIndex, data, wLength);
  Trace("%s control %02x %02x %04x %04x length %u -> %d", SerialOf(dev_handle), request_type, bRequest, wValue,
        wIndex, static_cast<unsigned>(wLength), result);
  return result;
}

int libusb_bulk_transfer(libusb_device_handle* dev_handle, unsigned char endpoint, unsigned char* data, int length,
                         int* actual_length, unsigned int) {
  return Transfer(dev_handle, endpoint, data, length, actual_length);
}

// ---- asynchronous transfers

libusb_transfer* libusb_alloc_transfer(int iso_packets) {
  if (iso_packets < 0) return nullptr;
  const std::size_t size =
      sizeof(libusb_transfer) + static_cast<std::size_t>(iso_packets) * sizeof(libusb_iso_packet_descriptor);
  auto* transfer = static_cast<libusb_transfer*>(std::calloc(1, size));
  if (transfer != nullptr) transfer->num_iso_packets = iso_packets;
  return transfer;
}

void libusb_free_transfer(libusb_transfer* transfer) {
  if (transfer == nullptr) return;
  if ((transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER) != 0) std::free(transfer->buffer);
  std::free(transfer);
}

int libusb_submit_transfer(libusb_transfer* transfer) {
  if (transfer == nullptr || transfer->dev_handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  if (transfer->type != LIBUSB_TRANSFER_TYPE_BULK) return LIBUSB_ERROR_NOT_SUPPORTED;
  int done = 0;
  const int result = Transfer(transfer->dev_handle, transfer->endpoint, transfer->buffer, transfer->length, &done);
  if (result == LIBUSB_ERROR_NO_DEVICE) return result;  // libusb refuses to submit to a gone device
  transfer->actual_length = done;
  transfer->status = result == LIBUSB_SUCCESS ? LIBUSB_TRANSFER_COMPLETED : LIBUSB_TRANSFER_ERROR;
  transfer->dev_handle->device->context->completed.push_back(transfer);
  return LIBUSB_SUCCESS;
}

int libusb_cancel_transfer(libusb_transfer* transfer) {
  if (transfer == nullptr || transfer->dev_handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
  for (libusb_transfer* pending : transfer->dev_handle->device->context->completed) {
    if (pending == transfer) {
      transfer->status = LIBUSB_TRANSFER_CANCELLED;
      return LIBUSB_SUCCESS;
    }
  }
  return LIBUSB_ERROR_NOT_FOUND;
}

int libusb_handle_events_timeout_completed(libusb_context* ctx, timeval*, int* completed) {
  // Callbacks of the transfers done so far, until the caller's one has
  // completed; transfers they submit wait for the next call.
  std::deque<libusb_transfer*>& queue = ContextOf(ctx)->completed;
  for (std::size_t ready = queue.size(); ready > 0 && (completed == nullptr || *completed == 0); --ready) {
    libusb_transfer* transfer = queue.front();
    queue.pop_front();
    const bool freeIt = (transfer->flags & LIBUSB_TRANSFER_FREE_TRANSFER) != 0;
    if (transfer->callback != nullptr) transfer->callback(transfer);
    if (freeIt) libusb_free_transfer(transfer);
  }
  return LIBUSB_SUCCESS;
}

int libusb_handle_events_timeout(libusb_context* ctx, timeval* tv) {
  return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

// ---- errors

const char* libusb_error_name(int errcode) {
  switch (errcode) {
    case LIBUSB_SUCCESS: return "LIBUSB_SUCCESS";
    case LIBUSB_ERROR_IO: return "LIBUSB_ERROR_IO";
    case LIBUSB_ERROR_INVALID_PARAM: return "LIBUSB_ERROR_INVALID_PARAM";
    case LIBUSB_ERROR_ACCESS: return "LIBUSB_ERROR_ACCESS";
    case LIBUSB_ERROR_NO_DEVICE: return "LIBUSB_ERROR_NO_DEVICE";
    case LIBUSB_ERROR_NOT_FOUND: return "LIBUSB_ERROR_NOT_FOUND";
    case LIBUSB_ERROR_BUSY: return "LIBUSB_ERROR_BUSY";
    case LIBUSB_ERROR_TIMEOUT: return "LIBUSB_ERROR_TIMEOUT";
    case LIBUSB_ERROR_OVERFLOW: return "LIBUSB_ERROR_OVERFLOW";
    case LIBUSB_ERROR_PIPE: return "LIBUSB_ERROR_PIPE";
    case LIBUSB_ERROR_INTERRUPTED: return "LIBUSB_ERROR_INTERRUPTED";
    case LIBUSB_ERROR_NO_MEM: return "LIBUSB_ERROR_NO_MEM";
    case LIBUSB_ERROR_NOT_SUPPORTED: return "LIBUSB_ERROR_NOT_SUPPORTED";
    case LIBUSB_ERROR_OTHER: return "LIBUSB_ERROR_OTHER";
    default: return "**UNKNOWN**";
  }
}

const char* libusb_strerror(int errcode) {
  switch (errcode) {
    case LIBUSB_SUCCESS: return "Success";
    case LIBUSB_ERROR_IO: return "Input/Output Error";
    case LIBUSB_ERROR_INVALID_PARAM: return "Invalid parameter";
    case LIBUSB_ERROR_ACCESS: return "Access denied (insufficient permissions)";
    case LIBUSB_ERROR_NO_DEVICE: return "No such device (it may have been disconnected)";
    case LIBUSB_ERROR_NOT_FOUND: return "Entity not found";
    case LIBUSB_ERROR_BUSY: return "Resource busy";
    case LIBUSB_ERROR_TIMEOUT: return "Operation timed out";
    case LIBUSB_ERROR_OVERFLOW: return "Overflow";
    case LIBUSB_ERROR_PIPE: return "Pipe error";
    case LIBUSB_ERROR_INTERRUPTED: return "System call interrupted (perhaps due to signal)";
    case LIBUSB_ERROR_NO_MEM: return "Insufficient memory";
    case LIBUSB_ERROR_NOT_SUPPORTED: return "Operation not supported or unimplemented on this platform";
    case LIBUSB_ERROR_OTHER: return "Other error";
    default: return "Unknown error";
  }
}

// ---- the test's hands on the bus (usb_emu_control.h)

void quillon_usb_emu_replug(void) { TheBus().Plug(); }

int quillon_usb_emu_registers(const char* serial, unsigned char* config, unsigned char* trim) {
  for (const auto& kit : TheBus().kits) {
    if (serial != nullptr && kit->Serial() != serial) continue;
    if (config != nullptr) *config = kit->Board().Config();
    if (trim != nullptr) *trim = kit->Board().Trim();
    return 0;
  }
  return -1;
}

int quillon_usb_emu_unplugged(const char* serial) {
  for (const auto& kit : TheBus().kits) {
    if (serial == nullptr || kit->Serial() == serial) return kit->Unplugged() ? 1 : 0;
  }
  return -1;
}

int quillon_usb_emu_writes(const char* serial) {
  for (const auto& kit : TheBus().kits) {
    if (serial == nullptr || kit->Serial() == serial) return kit->Board().Counts().writes;
  }
  return -1;
}
