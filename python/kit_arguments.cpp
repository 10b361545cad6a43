/*
 * Checks the Python arguments that choose a driver and a kit and turns them into KitOptions.
 * ReadKitArguments goes through them in a fixed order and returns the first problem as a text that
 * names the argument as Python spells it; an empty text means success. The simulated bench's
 * arguments come last, because they are valid only with the sim driver, which the earlier part has
 * settled.
 */
#include "python/kit_arguments.h"

#include <algorithm>

#include "options/option_ranges.h"
#include "options/sim_kit_text.h"
#include "python/python_text.h"

namespace quillon::python {
namespace {

std::string Hyphenated(std::string key) {
  std::replace(key.begin(), key.end(), '_', '-');
  return key;
}

// A whole number of the options' table, named as the Python argument.
std::string Number(const char* argument, long long value, const NumberRange& range) {
  // Both ends of the range are allowed, and an empty text means the number fits.
  if (value >= range.low && value <= range.high) return {};
  return std::string(argument) + ": " + NotANumberIn(std::to_string(value), range);
}

}  // namespace

std::string SimKitTextOf(const std::string& serial, const std::vector<SimKey>& keys) {
  std::string text = serial;
  // Serial K1 with the key some_key and the value 2 gives 'K1,some-key=2'.
  for (const SimKey& key : keys) text += "," + Hyphenated(key.key) + "=" + key.value;
  return text;
}

std::string ReadKitArguments(const KitArguments& arguments, KitOptions& options) {
  // Starts from the defaults, so nothing of an earlier call stays. After an error options holds
  // just the arguments read up to then and should not be used.
  options = KitOptions{};
  if (arguments.driver) {
    if (FindDriver(*arguments.driver) == nullptr) {
      return "driver: unknown driver " + PythonQuoted(*arguments.driver) + " (" + DriverNameList() + ")";
    }
    options.driver = *arguments.driver;
  }
  if (arguments.serial) {
    if (arguments.serial->empty()) return "serial: give the kit's serial number, or leave serial out";
    options.kit.serial = *arguments.serial;
  }
  if (arguments.index) {
    if (std::string error = Number("index", *arguments.index, kIndexRange); !error.empty()) return error;
    options.kit.index = static_cast<int>(*arguments.index);
    options.indexGiven = true;
  }
  if (arguments.serial && arguments.index) return "serial and index exclude each other: give one of them";
  if (arguments.usbPath) {
    if (arguments.usbPath->empty()) return "usb_path: give the kit's USB path, or leave usb_path out";
    if (!IsUsbPath(*arguments.usbPath)) {
      return "usb_path: " + NotAUsbPath(PythonQuoted(*arguments.usbPath), "list_kits()");
    }
    options.kit.usbPath = *arguments.usbPath;
    if (arguments.serial) return "serial and usb_path exclude each other: give one of them";
    if (arguments.index) return "index and usb_path exclude each other: give one of them";
  }
  if (arguments.trace) {
    if (arguments.trace->empty()) return "trace: give a file name, or leave trace out";
    options.tracePath = *arguments.trace;
  }

  // The simulated bench.
  const char* firstSim = nullptr;
  // 0 stands for not given: it skips the range check and is accepted with any driver.
  if (arguments.simKits != 0) {
    if (std::string error = Number("sim_kits", arguments.simKits, kSimKitsRange); !error.empty()) return error;
    options.sim.kits = static_cast<int>(arguments.simKits);
    firstSim = "sim_kits";
  }
  for (const SimKey& key : arguments.sim) {
    if (std::string error = ParseSimKey(Hyphenated(key.key), key.value, options.sim.base); !error.empty()) {
      return "sim['" + key.key + "']: " + error;
    }
    if (firstSim == nullptr) firstSim = "sim";
  }
  for (const std::string& text : arguments.simKit) {
    SimKitText kit;
    if (std::string error = ParseSimKitText(text, kit); !error.empty()) return "sim_kit: " + error;
    options.sim.named.push_back(std::move(kit));
    if (firstSim == nullptr) firstSim = "sim_kit";
  }
  if (arguments.simLatencyUs != 0) {
    if (std::string error = Number("sim_latency_us", arguments.simLatencyUs, kLatencyRange); !error.empty()) {
      return error;
    }
    options.sim.latencyMicros = arguments.simLatencyUs;
    if (firstSim == nullptr) firstSim = "sim_latency_us";
  }
  // firstSim holds the first simulation argument given, in the order checked above, so the message
  // can name one: sim_kits=2 with another driver gives "sim_kits applies to driver='sim' only".
  if (firstSim != nullptr && options.driver != "sim") {
    return std::string(firstSim) + " applies to driver='sim' only";
  }
  // Counted on the built bench, as sim_kits and the named kits can pass the limit together
  // although sim_kits alone is within its range.
  if (MakeSimBench(options.sim).kits.size() > static_cast<std::size_t>(kMaxSimKits)) {
    return "sim_kit: at most " + std::to_string(kMaxSimKits) + " simulated kits";
  }
  return {};
}

}  // namespace quillon::python
