#pragma once
// Shared by the two command-line fuzz targets: the kit options written out
// afresh, every one in full (worked out here, not by the parser), and what
// any kit options a parser accepts must hold.

#include <string>
#include <utility>
#include <vector>

#include "chip/config_register.h"
#include "options/driver_table.h"
#include "options/kit_options.h"
#include "tests/fuzz/fuzz_check.h"

namespace quillon::fuzz {

// key=value for each key the changes give.
inline std::vector<std::pair<std::string, std::string>> KeyValues(const SimKitChanges& c) {
  std::vector<std::pair<std::string, std::string>> keys;
  if (c.part) keys.emplace_back("part", std::string(NameOf(*c.part)));
  if (c.config) keys.emplace_back("config", std::to_string(*c.config));
  if (c.trim) keys.emplace_back("trim", std::to_string(*c.trim));
  if (c.failWriteAt) keys.emplace_back("fail-write", std::to_string(*c.failWriteAt));
  if (c.failPinReadAt) keys.emplace_back("fail-pin-read", std::to_string(*c.failPinReadAt));
  if (c.stuck) keys.emplace_back("stuck", std::to_string(c.stuck->mask) + ":" + std::to_string(c.stuck->value));
  if (c.flickerMask) keys.emplace_back("flicker", std::to_string(*c.flickerMask));
  // A time is whole milliseconds, as it can be written.
  if (c.plugMicros) keys.emplace_back("plug", std::to_string(*c.plugMicros / 1000) + "ms");
  if (c.unplugMicros) keys.emplace_back("unplug", std::to_string(*c.unplugMicros / 1000) + "ms");
  return keys;
}

inline std::vector<std::string> KitOptionWords(const KitOptions& o) {
  std::vector<std::string> words = {"--driver", o.driver};
  if (!o.tracePath.empty()) words.push_back("--trace=" + o.tracePath);
  if (o.kit.BySerial()) words.push_back("--device=" + o.kit.serial);
  if (o.indexGiven) words.insert(words.end(), {"--index", std::to_string(o.kit.index)});
  if (o.kit.ByUsbPath()) words.push_back("--usb-path=" + o.kit.usbPath);
  for (const auto& [key, value] : KeyValues(o.sim.base)) words.insert(words.end(), {"--sim-" + key, value});
  if (o.sim.kits != 0) words.insert(words.end(), {"--sim-kits", std::to_string(o.sim.kits)});
  for (const SimKitText& kit : o.sim.named) {
    std::string text = kit.serial;
    for (const auto& [key, value] : KeyValues(kit.changes)) text += "," + key + "=" + value;
    words.push_back("--sim-kit=" + text);
  }
  if (o.sim.latencyMicros != 0) words.insert(words.end(), {"--sim-latency-us", std::to_string(o.sim.latencyMicros)});
  return words;
}

// The same choice. Which --sim-... option came first (if any) is left out:
// it depends on the order of the words, and an option that changes nothing
// (--sim-latency-us 0) is not written out.
inline bool SameKitChoice(KitOptions a, KitOptions b) {
  a.firstSimOption.clear();
  b.firstSimOption.clear();
  return a == b;
}

inline void CheckKitChoice(const KitOptions& o) {
  FUZZ_CHECK(FindDriver(o.driver) != nullptr);
  FUZZ_CHECK(o.firstSimOption.empty() || o.driver == "sim");
  FUZZ_CHECK(!(o.indexGiven && o.kit.BySerial()));
  FUZZ_CHECK(!o.kit.ByUsbPath() || (!o.indexGiven && !o.kit.BySerial() && IsUsbPath(o.kit.usbPath)));
  FUZZ_CHECK(o.kit.index >= 0 && o.kit.index <= 255 && (o.indexGiven || o.kit.index == 0));
  FUZZ_CHECK(o.sim.latencyMicros >= 0 && o.sim.latencyMicros <= 1'000'000);
  FUZZ_CHECK(o.sim.kits >= 0 && o.sim.kits <= 64);
  const SimBench bench = MakeSimBench(o.sim);
  FUZZ_CHECK(!bench.kits.empty() && bench.kits.size() <= 64);
  for (const SimKitOptions& kit : bench.kits) {
    FUZZ_CHECK(!kit.serial.empty() && kit.serial.size() <= 15);
    FUZZ_CHECK(kit.config <= 0x7F);  // bit 7 is the part's
    FUZZ_CHECK(kit.trim <= 254);     // -127..127
    FUZZ_CHECK(kit.configFaults.stuckMask <= 0x7F);
    FUZZ_CHECK((kit.configFaults.stuckValue & ~kit.configFaults.stuckMask) == 0);
    FUZZ_CHECK(kit.configFaults.flickerMask <= 0x7F);
    FUZZ_CHECK(kit.faults.writes.at >= 0 && kit.faults.pinReads.at >= 0);
  }
}

}  // namespace quillon::fuzz
