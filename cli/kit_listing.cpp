#include "cli/kit_listing.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "link/printable_text.h"

namespace quillon::cli {
namespace {

std::string Pad(std::string text, std::size_t width) {
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

// The other kits with the same serial number (clone boards often share one).
std::vector<int> SharingWith(const KitList& list, const KitEntry& kit) {
  std::vector<int> others;
  if (kit.serial.empty()) return others;
  for (const KitEntry* other : list.WithSerial(kit.serial)) {
    if (other != &kit) others.push_back(other->index);
  }
  return others;
}

std::string State(const KitList& list, const KitEntry& kit) {
  std::string state = kit.reachable ? "reachable" : "not reachable: " + ShownLine(kit.whyNot);
  const std::vector<int> others = SharingWith(list, kit);
  if (others.empty()) return state;
  std::string indexes;
  for (const int index : others) indexes += (indexes.empty() ? "" : ", ") + std::to_string(index);
  return state + "; serial number shared with index " + indexes + ": choose by --usb-path or --index";
}

}  // namespace

std::string FormatKitListText(const KitList& list) {
  const std::vector<std::string> header = {"index", "serial", "usb path", "description", "driver", "state"};
  std::vector<std::vector<std::string>> rows = {header};
  for (const KitEntry& kit : list.kits) {
    // A kit's USB strings are its own: shown with control characters escaped.
    rows.push_back({std::to_string(kit.index), kit.serial.empty() ? "-" : PrintableText(kit.serial),
                    kit.usbPath.empty() ? "-" : PrintableText(kit.usbPath),
                    kit.description.empty() ? "-" : PrintableText(kit.description), kit.driver, State(list, kit)});
  }
  std::vector<std::size_t> widths(header.size(), 0);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i + 1 < row.size(); ++i) line += Pad(row[i], widths[i]) + "  ";
    text += line + row.back() + "\n";
  }
  return text;
}

std::string FormatKitListJson(const KitList& list) {
  std::string text;
  for (const KitEntry& kit : list.kits) {
    nlohmann::ordered_json doc;
    doc["index"] = kit.index;
    doc["serial"] = kit.serial;
    doc["usb_path"] = kit.usbPath.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(kit.usbPath);
    doc["serial_shared_with"] = SharingWith(list, kit);
    doc["description"] = kit.description;
    doc["driver"] = kit.driver;
    doc["reachable"] = kit.reachable;
    doc["why_not"] = kit.reachable ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(RawText(kit.whyNot));
    // A string that is not UTF-8 is written with U+FFFD where it is not.
    text += doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  }
  return text;
}

}  // namespace quillon::cli
