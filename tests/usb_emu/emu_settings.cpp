#include "tests/usb_emu/emu_settings.h"

#include <cctype>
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

// The items of a comma-separated list; empty ones left out.
std::vector<std::string_view> Items(std::string_view text) {
  std::vector<std::string_view> items;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    if (const std::string_view item = text.substr(0, comma); !item.empty()) items.push_back(item);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  return items;
}

// "SERIAL" or "SERIAL:PART" (ZT7410C when no part is given).
bool ReadKit(const char* name, std::string_view text, KitSetting& kit, std::vector<std::string>& problems) {
  const std::size_t colon = text.find(':');
  kit.serial = std::string(text.substr(0, colon));
  if (kit.serial.empty()) {
    problems.push_back(std::string(name) + ": no serial number in " + std::string(text) + " (SERIAL:PART)");
    return false;
  }
  if (colon == std::string_view::npos) return true;
  const std::optional<ChipPart> part = ParseChipPart(text.substr(colon + 1));
  if (!part) {
    problems.push_back(std::string(name) + ": unknown part in " + std::string(text) + " (ZT7410 or ZT7410C)");
    return false;
  }
  kit.part = *part;
  return true;
}

// "SECONDS" of "ITEM@SECONDS": whole, or with up to six places after the
// point (1.5, 0.25), at most a day; read by hand, whatever the locale.
bool ReadSeconds(const char* name, std::string_view item, std::string_view text, std::int64_t& micros,
                 std::vector<std::string>& problems) {
  std::int64_t whole = 0;
  std::int64_t fraction = 0;
  std::size_t i = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && whole <= 86400; ++i) {
    whole = whole * 10 + (text[i] - '0');
  }
  bool ok = i > 0 && whole <= 86400;
  if (ok && i < text.size() && text[i] == '.') {
    std::int64_t scale = 100000;
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && scale > 0; ++i, scale /= 10) {
      fraction += (text[i] - '0') * scale;
    }
  }
  ok = ok && i == text.size() && whole * 1000000 + fraction <= std::int64_t{86400} * 1000000;
  if (!ok) {
    problems.push_back(std::string(name) + ": the time in " + std::string(item) +
                       " is not a number of seconds from 0 to 86400 (as 1.5)");
    return false;
  }
  micros = whole * 1000000 + fraction;
  return true;
}

// "ITEM@SECONDS": the item and its time, or a problem naming the form.
bool SplitTime(const char* name, std::string_view item, const char* form, std::string_view& what,
               std::int64_t& micros, std::vector<std::string>& problems) {
  const std::size_t at = item.rfind('@');
  if (at == std::string_view::npos) {
    problems.push_back(std::string(name) + ": no time in " + std::string(item) + " (" + form + ")");
    return false;
  }
  what = item.substr(0, at);
  return ReadSeconds(name, item, item.substr(at + 1), micros, problems);
}

void ReadKits(EmuSettings& s) {
  const char* text = Env("QUILLON_USB_EMU_KITS");
  if (text == nullptr) {
    KitSetting kit;
    kit.serial = "QL000001";
    s.kits.push_back(kit);
  } else {
    for (const std::string_view item : Items(text)) {
      KitSetting kit;
      if (ReadKit("QUILLON_USB_EMU_KITS", item, kit, s.problems)) s.kits.push_back(kit);
    }
  }
  if (const char* plug = Env("QUILLON_USB_EMU_PLUG")) {
    for (const std::string_view item : Items(plug)) {
      KitSetting kit;
      std::string_view what;
      if (SplitTime("QUILLON_USB_EMU_PLUG", item, "SERIAL:PART@SECONDS", what, kit.plugAtMicros, s.problems) &&
          ReadKit("QUILLON_USB_EMU_PLUG", what, kit, s.problems)) {
        s.kits.push_back(kit);
      }
    }
  }
  const char* unplug = Env("QUILLON_USB_EMU_UNPLUG");
  if (unplug == nullptr) return;
  for (const std::string_view item : Items(unplug)) {
    std::string_view serial;
    std::int64_t micros = 0;
    if (!SplitTime("QUILLON_USB_EMU_UNPLUG", item, "SERIAL@SECONDS", serial, micros, s.problems)) continue;
    KitSetting* kit = nullptr;
    for (KitSetting& k : s.kits) {
      if (k.serial == serial) kit = &k;
    }
    if (kit == nullptr) {
      s.problems.push_back("QUILLON_USB_EMU_UNPLUG: no kit " + std::string(serial) +
                           " on the bus (name it in QUILLON_USB_EMU_KITS or QUILLON_USB_EMU_PLUG)");
    } else if (micros <= kit->plugAtMicros) {
      s.problems.push_back("QUILLON_USB_EMU_UNPLUG: " + std::string(item) + " pulls " + kit->serial +
                           " out before it is plugged in; give a later time");
    } else {
      kit->unplugAtMicros = micros;
    }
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
