#pragma once
// The kits a driver can reach, as it sees them: the index and serial number
// it opens them by, where the kit sits on the USB bus, the USB description,
// and for a kit it cannot open why not, in the words of the open-failure
// detail.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/open_failure_reason.h"

namespace quillon {

struct KitEntry {
  int index = 0;            // what --index opens, in the driver's own order
  std::string serial;       // what --device opens; empty when it could not be read
  std::string description;  // the USB product string
  std::string driver;       // the driver's name
  bool reachable = true;
  OpenFailureReason reason = OpenFailureReason::None;  // when not reachable
  std::string whyNot;                                  // one line, when not reachable
  // Where it is plugged in: "1-4.2" (bus 1, port 4 of the root hub, port 2
  // of the hub there), or for D2XX its location id ("0x2114"); empty when
  // the driver cannot tell. Two kits never share one, even when they share
  // a serial number.
  std::string usbPath;
};

// "BUS-PORT.PORT...", as Linux names the place of a USB device.
std::string UsbPathOf(int bus, std::span<const std::uint8_t> ports);


struct KitList {
  bool available = true;  // false: this driver cannot list kits (error says why)
  std::string error;
  std::vector<KitEntry> kits;

  // "QSIM0001, QSIM0002" or "none", for messages.
  std::string Serials() const;
  // The entry with that serial; null when there is none.
  const KitEntry* FindSerial(const std::string& serial) const;
  // The entry at that USB path; null when there is none.
  const KitEntry* FindUsbPath(const std::string& path) const;
  // The kits with that serial number, in order.
  std::vector<const KitEntry*> WithSerial(const std::string& serial) const;
};

}  // namespace quillon
