#pragma once
// The emulated USB bus as a test sees it: the QUILLON_USB_EMU_* settings of
// the next plug-in, and the hands the emulation offers (usb_emu_control.h),
// found at run time in whatever libusb-1.0.so.0 the loader chose.

#include <map>
#include <string>

namespace quillon::test {

class EmuBus {
 public:
  // False when the process runs on the system's libusb, not the emulation.
  static bool Loaded();

  // Sets the variables given (names without the QUILLON_USB_EMU_ prefix),
  // clears the others and plugs the kits in afresh. Every libusb handle must
  // be closed by then.
  static void Plug(const std::map<std::string, std::string>& settings = {});

  // The configuration and trim registers of a kit (empty serial: the first).
  static bool Registers(const std::string& serial, unsigned char& config, unsigned char& trim);
  static bool Unplugged(const std::string& serial = "");
  // Bulk OUT transfers that reached the kit's board; -1: no such kit.
  static int Writes(const std::string& serial);
};

}  // namespace quillon::test
