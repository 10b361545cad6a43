#include "tests/usb_emu/emu_settings.h"

#include <cstdlib>
#include <string_view>

namespace quillon::usb_emu {
namespace {

const char* Env(const char* name) { return std::getenv(name); }

bool ReadCount(const char* name, long& value, std::vector<std::string>& problems) {
  const char* text = Env(name);
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (*end != '\0' || n < 0) {
    problems.push_back(std::string(name) + ": not a count: " + text);
    return false;
  }
  value = n;
  return true;
}

void ReadKits(EmuSettings& s) {
  const char* text = Env("QUILLON_USB_EMU_KITS");
  if (text == nullptr) {
    s.kits.push_back({"QL000001", ChipPart::ZT7410C});
    return;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (item.empty()) continue;
    KitSetting kit;
    const std::size_t colon = item.find(':');
    kit.serial = std::string(item.substr(0, colon));
    if (colon != std::string_view::npos) {
      const std::optional<ChipPart> part = ParseChipPart(item.substr(colon + 1));
      if (!part) {
        s.problems.push_back("QUILLON_USB_EMU_KITS: unknown part in " + std::string(item));
        continue;
      }
      kit.part = *part;
    }
    s.kits.push_back(kit);
  }
}

}  // namespace

EmuSettings ReadEmuSettings() {
  EmuSettings s;
  ReadKits(s);
  ReadCount("QUILLON_USB_EMU_FAIL_AFTER_WRITES", s.failAfterWrites, s.problems);
  ReadCount("QUILLON_USB_EMU_STALL_BITMODES", s.stallBitModes, s.problems);
  if (const char* e = Env("QUILLON_USB_EMU_OPEN_ERROR"); e != nullptr && *e != '\0') {
    const std::string_view error = e;
    if (error == "ACCESS") {
      s.openError = OpenError::Access;
    } else if (error == "BUSY") {
      s.openError = OpenError::Busy;
    } else {
      s.problems.push_back("QUILLON_USB_EMU_OPEN_ERROR: not ACCESS or BUSY: " + std::string(error));
    }
  }
  if (const char* t = Env("QUILLON_USB_EMU_TRACE")) s.tracePath = t;
  if (const char* d = Env("QUILLON_USB_EMU_SHARE_DIR")) s.shareDir = d;
  return s;
}

}  // namespace quillon::usb_emu
