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

const KitEntry* KitList::FindUsbPath(const std::string& path) const {
  for (const KitEntry& kit : kits) {
    if (!kit.usbPath.empty() && kit.usbPath == path) return &kit;
  }
  return nullptr;
}

std::vector<const KitEntry*> KitList::WithSerial(const std::string& serial) const {
  std::vector<const KitEntry*> found;
  for (const KitEntry& kit : kits) {
    if (kit.serial == serial) found.push_back(&kit);
  }
  return found;
}

std::string UsbPathOf(int bus, std::span<const std::uint8_t> ports) {
  std::string path = std::to_string(bus);
  for (std::size_t i = 0; i < ports.size(); ++i) path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return path;
}

KitList Driver::ListKits() {
  KitList list;
  list.available = false;
  list.error = "the " + std::string(Name()) + " driver cannot list kits";
  return list;
}

}  // namespace quillon
