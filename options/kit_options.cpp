#include "options/kit_options.h"

#include <array>
#include <cstdio>
#include <utility>

#include "options/option_ranges.h"

namespace quillon {
namespace {

std::string Needs(std::string_view option, std::string_view what) {
  return "option '" + std::string(option) + "' needs " + std::string(what);
}

std::string ReadNumber(std::string_view option, std::string_view value, const NumberRange& range, long long& number) {
  if (ParseNumberIn(value, range, number)) return {};
  return "option '" + std::string(option) + "': " + NotANumberIn(value, range);
}

constexpr std::array kRows = {
    KitOptionRow{"--driver", "NAME", "how to reach the kit", nullptr, ""},
    KitOptionRow{"--device", "SERIAL", "the kit with this USB serial number", nullptr, ""},
    KitOptionRow{"--index", "N", "the driver's kit number N", &kIndexRange, ""},
    KitOptionRow{"--usb-path", "PATH", "the kit at this USB path (BUS-PORT[.PORT...])", nullptr, ""},
    KitOptionRow{"--trace", "FILE", "record every bus call to FILE, a VCD waveform", nullptr, ""},
    KitOptionRow{"--sim-part", "PART", "the chip: ZT7410 or ZT7410C (the default)", nullptr, "part"},
    KitOptionRow{"--sim-config", "BYTE", "configuration bits 0-6", &kConfigRange, "config"},
    KitOptionRow{"--sim-trim", "N", "the trim the chip holds, 0 by default", &kTrimRange, "trim"},
    KitOptionRow{"--sim-fail-write", "N", "bus write N fails and unplugs the kit", &kFailWriteRange, "fail-write"},
    KitOptionRow{"--sim-fail-pin-read", "N", "read N of the bus lines fails", &kFailPinReadRange, "fail-pin-read"},
    KitOptionRow{"--sim-stuck", "MASK:VALUE", "configuration bits of MASK always read as VALUE", nullptr, "stuck"},
    KitOptionRow{"--sim-flicker", "MASK", "bits of MASK flip on every other read", &kFlickerRange, "flicker"},
    KitOptionRow{"--sim-latency-us", "N", "every bus call waits N us for real", &kLatencyRange, ""},
    KitOptionRow{"--sim-kits", "N", "N kits, serial numbers QSIM0001 to QSIM000N", &kSimKitsRange, ""},
    KitOptionRow{"--sim-kit", "TEXT", "SERIAL[,KEY=VALUE...]: a kit by serial number", nullptr, ""},
};

// The options that are no key: each read on its own.
std::string ReadOwn(std::string_view name, std::string_view value, KitOptions& options) {
  long long number = 0;
  if (name == "--driver") {
    if (FindDriver(value) == nullptr) return "unknown driver '" + std::string(value) + "' (" + DriverNameList() + ")";
    options.driver = value;
  } else if (name == "--device") {
    if (value.empty()) return Needs(name, "a serial number");
    options.kit.serial = value;
  } else if (name == "--index") {
    if (std::string error = ReadNumber(name, value, kIndexRange, number); !error.empty()) return error;
    options.kit.index = static_cast<int>(number);
    options.indexGiven = true;
  } else if (name == "--usb-path") {
    if (!IsUsbPath(value)) {
      return "option '--usb-path': " + NotAUsbPath("'" + std::string(value) + "'", "quillonctl list");
    }
    options.kit.usbPath = value;
  } else if (name == "--trace") {
    if (value.empty()) return Needs(name, "a file name");
    options.tracePath = value;
  } else if (name == "--sim-kits") {
    if (std::string error = ReadNumber(name, value, kSimKitsRange, number); !error.empty()) return error;
    options.sim.kits = static_cast<int>(number);
  } else if (name == "--sim-kit") {
    SimKitText kit;
    if (std::string error = ParseSimKitText(value, kit); !error.empty()) return "option '--sim-kit': " + error;
    options.sim.named.push_back(std::move(kit));
  } else if (name == "--sim-latency-us") {
    if (std::string error = ReadNumber(name, value, kLatencyRange, number); !error.empty()) return error;
    options.sim.latencyMicros = number;
  }
  return {};
}

// 1 to 255, no leading zero.
bool PortNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 3 || digits.front() == '0') return false;
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return number <= 255;
}

}  // namespace

bool IsUsbPath(std::string_view text) {
  if (text.size() > 2 && text.size() <= 10 && text.substr(0, 2) == "0x") {
    return text.substr(2).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
  }
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos || !PortNumber(text.substr(0, dash))) return false;
  std::string_view ports = text.substr(dash + 1);
  for (int depth = 1; depth <= 7; ++depth) {
    const std::size_t dot = ports.find('.');
    if (!PortNumber(ports.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    ports = ports.substr(dot + 1);
  }
  return false;
}

std::string NotAUsbPath(std::string_view quoted, std::string_view lister) {
  return std::string(quoted) + " is not a USB path: give the bus and the ports as " + std::string(lister) +
         " shows them (1-4 or 1-4.2), or a D2XX location id (0x2114)";
}

std::span<const KitOptionRow> KitOptionTable() { return kRows; }

const KitOptionRow* FindKitOption(std::string_view name) {
  for (const KitOptionRow& row : kRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

bool IsSimOption(std::string_view name) { return name.rfind("--sim-", 0) == 0; }

std::string ReadKitOption(std::string_view name, std::string_view value, KitOptions& options) {
  const KitOptionRow* row = FindKitOption(name);
  if (row == nullptr) return "unknown option '" + std::string(name) + "'";
  if (IsSimOption(name) && options.firstSimOption.empty()) options.firstSimOption = name;
  if (row->key.empty()) return ReadOwn(name, value, options);
  if (std::string error = ParseSimKey(row->key, value, options.sim.base); !error.empty()) {
    return "option '" + std::string(name) + "': " + error;
  }
  return {};
}

std::string CheckKitOptions(const KitOptions& options) {
  if (!options.firstSimOption.empty() && options.driver != "sim") {
    return "option '" + options.firstSimOption + "' applies to '--driver sim' only";
  }
  if (options.indexGiven && options.kit.BySerial()) return "options '--device' and '--index' exclude each other";
  if (options.kit.ByUsbPath() && (options.indexGiven || options.kit.BySerial())) {
    return "option '--usb-path' chooses the kit by itself; give no '--device' or '--index' with it";
  }
  if (MakeSimBench(options.sim).kits.size() > static_cast<std::size_t>(kMaxSimKits)) {
    return "option '--sim-kit': at most " + std::to_string(kMaxSimKits) + " simulated kits";
  }
  return {};
}

std::string NumberedSimSerial(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "QSIM%04d", number);
  return text;
}

SimBench MakeSimBench(const SimOptions& options, const SimKitOptions& start) {
  SimBench bench;
  bench.latencyMicros = options.latencyMicros;
  SimKitOptions base = start;
  ApplySimKitChanges(options.base, base);
  if (!options.SeveralKits()) {
    bench.kits.push_back(std::move(base));
    return bench;
  }
  for (int number = 1; number <= options.kits; ++number) {
    SimKitOptions kit = base;
    kit.serial = NumberedSimSerial(number);
    bench.kits.push_back(std::move(kit));
  }
  for (const SimKitText& named : options.named) {
    SimKitOptions* target = nullptr;
    for (SimKitOptions& kit : bench.kits) {
      if (kit.serial == named.serial) target = &kit;
    }
    if (target == nullptr) {
      target = &bench.kits.emplace_back(base);
      target->serial = named.serial;
    }
    ApplySimKitChanges(named.changes, *target);
  }
  return bench;
}

}  // namespace quillon
