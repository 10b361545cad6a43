#include "tests/usb_emu/emulated_kit.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace quillon::usb_emu {
namespace {

// The vendor requests an FT245BM answers, as libftdi 1.5 sends them.
// Numbers from the SIO_* defines of libftdi's public header (ftdi.h); value
// and index as built by the named functions of libftdi's src/ftdi.c; what
// the chip does with them from FTDI's application notes AN232B-01 (bit bang
// mode), AN232B-04 (latency timer, status bytes) and AN_120 (baud divisors),
// and the status byte layout from Linux's drivers/usb/serial/ftdi_sio.h.
//
//  req   dir  name (ftdi.h)                   value                       index             libftdi function
//  0x00  out  SIO_RESET_REQUEST               0 SIO_RESET_SIO             port (1)          ftdi_usb_reset (on every open)
//                                             2 SIO_TCIFLUSH (purge RX)   port              ftdi_tciflush
//                                             1 SIO_TCOFLUSH (purge TX)   port              ftdi_tcoflush
//  0x01  out  SIO_SET_MODEM_CTRL_REQUEST      mask<<8 | DTR 1, RTS 2      port              ftdi_setdtr/setrts/setdtr_rts
//  0x02  out  SIO_SET_FLOW_CTRL_REQUEST       0, or xon | xoff<<8         kind<<8 | port    ftdi_setflowctrl(_xonxoff)
//  0x03  out  SIO_SET_BAUDRATE_REQUEST        divisor bits 0..15          divisor bit 16    ftdi_set_baudrate (9600 on open:
//                                                                                           0x4138, 0; AN_120 encoding)
//  0x04  out  SIO_SET_DATA_REQUEST            bits | parity<<8 | stop<<11 | break<<14  port  ftdi_set_line_property2
//  0x05  in   SIO_POLL_MODEM_STATUS_REQUEST   0                           port, 2 bytes     ftdi_poll_modem_status
//  0x06  out  SIO_SET_EVENT_CHAR_REQUEST      char | enable<<8            port              ftdi_set_event_char
//  0x07  out  SIO_SET_ERROR_CHAR_REQUEST      char | enable<<8            port              ftdi_set_error_char
//  0x09  out  SIO_SET_LATENCY_TIMER_REQUEST   1..255 ms                   port              ftdi_set_latency_timer
//  0x0A  in   SIO_GET_LATENCY_TIMER_REQUEST   0                           port, 1 byte      ftdi_get_latency_timer
//  0x0B  out  SIO_SET_BITMODE_REQUEST         mask | mode<<8              port              ftdi_set_bitmode
//  0x0C  in   SIO_READ_PINS_REQUEST           0                           port, 1 byte      ftdi_read_pins
// Request type 0x40 (vendor, device, out) or 0xC0 (in): FTDI_DEVICE_OUT_REQTYPE
// and FTDI_DEVICE_IN_REQTYPE. "port" is libftdi's interface index, 1 for
// INTERFACE_A; the kernel driver sends 0 to a single-port chip, so both pass.
// Anything else stalls (LIBUSB_ERROR_PIPE), as the chip does; the EEPROM
// requests (0x90..0x92) are not emulated.
enum : std::uint8_t {
  kReset = 0x00,
  kModemCtrl = 0x01,
  kFlowCtrl = 0x02,
  kBaudRate = 0x03,
  kData = 0x04,
  kPollModemStatus = 0x05,
  kEventChar = 0x06,
  kErrorChar = 0x07,
  kSetLatency = 0x09,
  kGetLatency = 0x0A,
  kSetBitMode = 0x0B,
  kReadPins = 0x0C,
};
constexpr std::uint8_t kVendorOut = static_cast<int>(LIBUSB_REQUEST_TYPE_VENDOR) |
                                    static_cast<int>(LIBUSB_RECIPIENT_DEVICE) | static_cast<int>(LIBUSB_ENDPOINT_OUT);
constexpr std::uint8_t kVendorIn = static_cast<int>(LIBUSB_REQUEST_TYPE_VENDOR) |
                                   static_cast<int>(LIBUSB_RECIPIENT_DEVICE) | static_cast<int>(LIBUSB_ENDPOINT_IN);
constexpr std::uint16_t kResetSio = 0, kPurgeTx = 1, kPurgeRx = 2;
constexpr DWORD kD2xxPurgeTx = 2;  // FT_Purge's mask bit for the transmit buffer

// The two status bytes at the head of every bulk IN packet (AN232B-04):
// modem status (B0 reserved, always 1; no modem lines on a FIFO chip) and
// line status (transmitter holding register and transmitter empty).
constexpr unsigned char kModemStatus = 0x01;
constexpr unsigned char kLineStatus = 0x60;

bool PortIndex(std::uint16_t index) { return (index & 0xFF) <= 1; }

SimKitOptions BoardOptions(const KitSetting& setting) {
  SimKitOptions options;
  options.internalCap = setting.part == ChipPart::ZT7410C;
  return options;
}

}  // namespace

EmulatedKit::EmulatedKit(const KitSetting& setting, BusFaults& faults, std::uint8_t address)
    : serial_(setting.serial),
      faults_(faults),
      address_(address),
      board_(BoardOptions(setting), clock_),
      plugAtMicros_(setting.plugAtMicros),
      unplugAtMicros_(setting.unplugAtMicros) {
  // The board behind the USB chip is there as long as the kit is plugged in.
  board_.Open(0, &handle_);
}

bool EmulatedKit::Unplugged() const {
  if (unplugged_) return true;
  const auto since = std::chrono::steady_clock::now() - faults_.start;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
  return now < plugAtMicros_ || (unplugAtMicros_ && now >= *unplugAtMicros_);
}

libusb_device_descriptor EmulatedKit::DeviceDescriptor() const {
  libusb_device_descriptor d{};
  d.bLength = LIBUSB_DT_DEVICE_SIZE;
  d.bDescriptorType = LIBUSB_DT_DEVICE;
  d.bcdUSB = 0x0200;
  d.bMaxPacketSize0 = 8;
  d.idVendor = 0x0403;
  d.idProduct = 0x6001;
  d.bcdDevice = 0x0400;  // a BM chip: libftdi's ftdi_usb_open_dev takes it for TYPE_BM
  d.iManufacturer = kManufacturerString;
  d.iProduct = kProductString;
  d.iSerialNumber = serial_.empty() ? 0 : kSerialString;
  d.bNumConfigurations = 1;
  return d;
}

libusb_config_descriptor* EmulatedKit::NewConfig() {
  auto* endpoints = new libusb_endpoint_descriptor[2]{};
  const unsigned char addresses[2] = {kBulkIn, kBulkOut};
  for (int i = 0; i < 2; ++i) {
    endpoints[i].bLength = LIBUSB_DT_ENDPOINT_SIZE;
    endpoints[i].bDescriptorType = LIBUSB_DT_ENDPOINT;
    endpoints[i].bEndpointAddress = addresses[i];
    endpoints[i].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
    endpoints[i].wMaxPacketSize = kMaxPacket;
  }
  auto* altsetting = new libusb_interface_descriptor{};
  altsetting->bLength = LIBUSB_DT_INTERFACE_SIZE;
  altsetting->bDescriptorType = LIBUSB_DT_INTERFACE;
  altsetting->bNumEndpoints = 2;
  altsetting->bInterfaceClass = LIBUSB_CLASS_VENDOR_SPEC;
  altsetting->bInterfaceSubClass = 0xFF;
  altsetting->bInterfaceProtocol = 0xFF;
  altsetting->iInterface = kProductString;
  altsetting->endpoint = endpoints;
  auto* interface = new libusb_interface{};
  interface->altsetting = altsetting;
  interface->num_altsetting = 1;
  auto* config = new libusb_config_descriptor{};
  config->bLength = LIBUSB_DT_CONFIG_SIZE;
  config->bDescriptorType = LIBUSB_DT_CONFIG;
  config->wTotalLength = LIBUSB_DT_CONFIG_SIZE + LIBUSB_DT_INTERFACE_SIZE + 2 * LIBUSB_DT_ENDPOINT_SIZE;
  config->bNumInterfaces = 1;
  config->bConfigurationValue = 1;
  config->bmAttributes = 0x80;  // bus powered
  config->MaxPower = 50;        // 100 mA, in 2 mA units
  config->interface = interface;
  return config;
}

void EmulatedKit::FreeConfig(libusb_config_descriptor* config) {
  if (config == nullptr) return;
  delete[] config->interface->altsetting->endpoint;
  delete config->interface->altsetting;
  delete config->interface;
  delete config;
}

bool EmulatedKit::String(std::uint8_t index, std::string& text) const {
  switch (index) {
    case kManufacturerString:
      text = "DLP Design";
      return true;
    case kProductString:
      text = "DLP-USB245M";
      return true;
    case kSerialString:
      text = serial_;
      return !serial_.empty();
    default:
      return false;
  }
}

std::string EmulatedKit::UsbPath() const { return "1-" + std::to_string(address_ - 1); }

std::unique_ptr<quillon::test::SharedClaim> EmulatedKit::NewClaim() const {
  return std::make_unique<quillon::test::SharedClaim>(faults_.shareDir, UsbPath());
}

bool EmulatedKit::ClaimedElsewhere() const {
  return quillon::test::SharedClaim(faults_.shareDir, UsbPath()).ClaimedElsewhere();
}

bool EmulatedKit::KernelDriverBound() const { return kernelDriver_ && !ClaimedElsewhere(); }

int EmulatedKit::Open() {
  if (Unplugged()) return LIBUSB_ERROR_NO_DEVICE;
  if (faults_.openError == OpenError::Access) return LIBUSB_ERROR_ACCESS;
  return LIBUSB_SUCCESS;
}

int EmulatedKit::DetachKernelDriver() {
  if (Unplugged()) return LIBUSB_ERROR_NO_DEVICE;
  if (!KernelDriverBound()) {
    errno = ENODATA;  // what usbfs answers when no driver is bound
    return LIBUSB_ERROR_NOT_FOUND;
  }
  if (faults_.openError == OpenError::Busy) {
    errno = EBUSY;  // libusb's Linux backend leaves the ioctl's errno and says OTHER
    return LIBUSB_ERROR_OTHER;
  }
  kernelDriver_ = false;
  return LIBUSB_SUCCESS;
}

int EmulatedKit::ClaimInterface(int number, quillon::test::SharedClaim& claim) {
  if (Unplugged()) return LIBUSB_ERROR_NO_DEVICE;
  if (number != 0) return LIBUSB_ERROR_NOT_FOUND;
  if (kernelDriver_ && faults_.openError == OpenError::Busy) return LIBUSB_ERROR_BUSY;
  if (!claim.Take()) return LIBUSB_ERROR_BUSY;  // claimed through another handle
  kernelDriver_ = false;  // claimed through usbfs (libftdi detached, or auto-detach did)
  return LIBUSB_SUCCESS;
}

int EmulatedKit::SetConfiguration(int value) {
  if (Unplugged()) return LIBUSB_ERROR_NO_DEVICE;
  if (value != 1) return LIBUSB_ERROR_NOT_FOUND;
  return kernelDriver_ && faults_.openError == OpenError::Busy ? LIBUSB_ERROR_BUSY : LIBUSB_SUCCESS;
}

int EmulatedKit::Control(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                         unsigned char* data, std::uint16_t length) {
  if (Unplugged()) return LIBUSB_ERROR_NO_DEVICE;
  if (requestType == kVendorOut) return length == 0 ? VendorOut(request, value, index) : LIBUSB_ERROR_PIPE;
  if (requestType == kVendorIn && data != nullptr) return VendorIn(request, value, index, data, length);
  return LIBUSB_ERROR_PIPE;
}

int EmulatedKit::VendorOut(std::uint8_t request, std::uint16_t value, std::uint16_t index) {
  const auto ok = [](FT_STATUS s) { return s == FT_OK ? LIBUSB_SUCCESS : LIBUSB_ERROR_IO; };
  switch (request) {
    case kReset:
      if (!PortIndex(index)) break;
      if (value == kResetSio) return ok(FT_OK);
      if (value == kPurgeRx) return ok(board_.Purge(handle_, FT_PURGE_RX));
      if (value == kPurgeTx) return ok(board_.Purge(handle_, kD2xxPurgeTx));
      break;
    case kModemCtrl:  // no modem lines on a FIFO chip, and the serial
    case kFlowCtrl:   // settings only matter outside bit-bang mode: taken,
    case kData:       // checked for their port, and otherwise without effect
      if (!PortIndex(index)) break;
      return LIBUSB_SUCCESS;
    case kBaudRate:
      // The rate paces bit-bang writes (AN232B-01); the simulated board
      // takes every byte at once. A BM chip has one more divisor bit in the
      // index and nothing else there.
      if (index > 1) break;
      return LIBUSB_SUCCESS;
    case kEventChar:
    case kErrorChar:
      if (!PortIndex(index) || (value >> 8) > 1) break;
      return LIBUSB_SUCCESS;
    case kSetLatency:
      if (!PortIndex(index) || value < 1 || value > 255) break;
      latency_ = static_cast<std::uint8_t>(value);
      return LIBUSB_SUCCESS;
    case kSetBitMode:
      if (!PortIndex(index)) break;
      if (faults_.bitModeStalls > 0) {
        --faults_.bitModeStalls;
        return LIBUSB_ERROR_PIPE;
      }
      return ok(board_.SetBitMode(handle_, static_cast<UCHAR>(value & 0xFF), static_cast<UCHAR>(value >> 8)));
    default:
      break;
  }
  return LIBUSB_ERROR_PIPE;
}

int EmulatedKit::VendorIn(std::uint8_t request, std::uint16_t value, std::uint16_t index, unsigned char* data,
                          std::uint16_t length) {
  if (value != 0 || !PortIndex(index)) return LIBUSB_ERROR_PIPE;
  switch (request) {
    case kPollModemStatus:
      if (length < 2) return LIBUSB_ERROR_OVERFLOW;
      data[0] = kModemStatus;
      data[1] = kLineStatus;
      return 2;
    case kGetLatency:
      if (length < 1) return LIBUSB_ERROR_OVERFLOW;
      data[0] = latency_;
      return 1;
    case kReadPins: {
      if (length < 1) return LIBUSB_ERROR_OVERFLOW;
      UCHAR pins = 0;
      if (board_.GetBitMode(handle_, &pins) != FT_OK) return LIBUSB_ERROR_IO;
      data[0] = pins;
      return 1;
    }
    default:
      return LIBUSB_ERROR_PIPE;
  }
}

int EmulatedKit::Bulk(unsigned char endpoint, unsigned char* data, int length, int* transferred) {
  if (transferred != nullptr) *transferred = 0;
  if (Unplugged()) return LIBUSB_ERROR_NO_DEVICE;
  if (length < 0 || (data == nullptr && length > 0)) return LIBUSB_ERROR_INVALID_PARAM;
  if (endpoint == kBulkOut) {
    if (faults_.writesLeft == 0) {
      // Pulled out: this transfer never reaches the board, nor does any later.
      unplugged_ = true;
      return LIBUSB_ERROR_NO_DEVICE;
    }
    if (faults_.writesLeft > 0) --faults_.writesLeft;
    DWORD written = 0;
    if (board_.Write(handle_, data, static_cast<DWORD>(length), &written) != FT_OK) return LIBUSB_ERROR_IO;
    if (transferred != nullptr) *transferred = static_cast<int>(written);
    return LIBUSB_SUCCESS;
  }
  if (endpoint == kBulkIn) {
    // The status bytes; in bit-bang mode one sample of the lines follows.
    if (length < 2) return LIBUSB_ERROR_OVERFLOW;
    data[0] = kModemStatus;
    data[1] = kLineStatus;
    int count = 2;
    if (board_.BitBang() && length > 2) {
      DWORD read = 0;
      if (board_.Read(handle_, data + 2, 1, &read) != FT_OK) return LIBUSB_ERROR_IO;
      count += static_cast<int>(read);
    }
    if (transferred != nullptr) *transferred = count;
    return LIBUSB_SUCCESS;
  }
  return LIBUSB_ERROR_NOT_FOUND;
}

}  // namespace quillon::usb_emu
