#include "link/kit_list.h"

#include "link/driver.h"

namespace quillon {

std::string KitList::Serials() const {
  std::string list;
  for (const KitEntry& kit : kits) {
    if (!list.empty()) list += ", ";
    list += kit.serial.empty() ? "(no serial number)" : kit.serial;
  }
  return list.empty() ? "none" : list;
}

const KitEntry* KitList::FindSerial(const std::string& serial) const {
  for (const KitEntry& kit : kits) {
    if (kit.serial == serial) return &kit;
  }
  return nullptr;
}

KitList Driver::ListKits() {
  KitList list;
  list.available = false;
  list.error = "the " + std::string(Name()) + " driver cannot list kits";
  return list;
}

}  // namespace quillon
