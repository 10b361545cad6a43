#pragma once
// The keyword arguments of quillon.Kit and quillon.list_kits as plain C++
// values, read into the kit options both other programs use
// (options/kit_options.h), with the same ranges and words, but naming the
// Python argument instead of a command-line option.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "options/kit_options.h"

namespace quillon::python {

// One key of a simulated kit (sim_kit_text.h) with its value as text:
// "part" = "ZT7410", "trim" = "-12". Keys may be spelled with '_' for '-'.
struct SimKey {
  std::string key;
  std::string value;
};

struct KitArguments {
  std::optional<std::string> driver;  // the default driver when not given
  std::optional<std::string> serial;
  std::optional<long long> index;
  std::optional<std::string> usbPath;
  std::optional<std::string> trace;
  long long simKits = 0;
  std::vector<SimKey> sim;  // every simulated kit starts so
  // Kits by serial number: "SERIAL,key=value,..." texts as --sim-kit takes them.
  std::vector<std::string> simKit;
  long long simLatencyUs = 0;
};

// Empty when the arguments could be used, else the text of the error.
std::string ReadKitArguments(const KitArguments& arguments, KitOptions& options);

// "SERIAL,key=value,..." from a serial number and its keys.
std::string SimKitTextOf(const std::string& serial, const std::vector<SimKey>& keys);

}  // namespace quillon::python
