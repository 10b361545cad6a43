#pragma once
// The kits a driver can reach, as it sees them: the index and serial number
// it opens them by, the USB description, and for a kit it cannot open why
// not, in the words of the open-failure detail.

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
};

struct KitList {
  bool available = true;  // false: this driver cannot list kits (error says why)
  std::string error;
  std::vector<KitEntry> kits;

  // "QSIM0001, QSIM0002" or "none", for messages.
  std::string Serials() const;
  // The entry with that serial; null when there is none.
  const KitEntry* FindSerial(const std::string& serial) const;
};

}  // namespace quillon
