#include "python/kit_call.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <utility>

#include "options/option_ranges.h"

namespace quillon::python {
namespace {

// A simulated kit's key value: a whole number or a text ("ZT7410", "0x7F", "0x08:0").
std::string KeyValue(const std::string& where, const py::handle& value) {
  if (py::isinstance<py::bool_>(value) || !(py::isinstance<py::int_>(value) || py::isinstance<py::str>(value))) {
    throw py::type_error(where + ": a key's value is a whole number or a text, not " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))));
  }
  return py::str(value);
}

std::vector<SimKey> KeysOf(const std::string& where, const py::handle& mapping) {
  if (!py::isinstance<py::dict>(mapping) && !py::hasattr(mapping, "items")) {
    throw py::type_error(where + ": give the keys as a mapping, e.g. {\"part\": \"ZT7410\", \"trim\": -12}");
  }
  std::vector<SimKey> keys;
  for (const py::handle item : mapping.attr("items")()) {
    const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
    const std::string key = py::str(pair[0]);
    keys.push_back({key, KeyValue(where + "['" + key + "']", pair[1])});
  }
  return keys;
}

// sim_kit: "SERIAL,key=value,..." texts as --sim-kit takes them, one text,
// or a mapping of serial numbers to their keys.
std::vector<std::string> SimKitTexts(const py::object& simKit) {
  std::vector<std::string> texts;
  if (simKit.is_none()) return texts;
  if (py::isinstance<py::str>(simKit)) return {simKit.cast<std::string>()};
  if (py::isinstance<py::dict>(simKit) || py::hasattr(simKit, "items")) {
    for (const py::handle item : simKit.attr("items")()) {
      const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
      const std::string serial = py::str(pair[0]);
      texts.push_back(SimKitTextOf(serial, KeysOf("sim_kit['" + serial + "']", pair[1])));
    }
    return texts;
  }
  for (const py::handle text : simKit) {
    if (!py::isinstance<py::str>(text)) throw py::type_error("sim_kit: every kit is a text \"SERIAL,key=value,...\"");
    texts.push_back(text.cast<std::string>());
  }
  return texts;
}

}  // namespace


std::string TypeName(const py::handle& value) { return py::str(py::type::handle_of(value).attr("__name__")); }

// A whole number: an int (or what has __index__), never a bool (True is no
// number here), a float, None or a text (TypeError naming what it is);
// empty when it does not fit 64 bits, which is outside every range.
std::optional<long long> WholeNumber(const std::string& name, const py::handle& value, const char* wanted) {
  if (py::isinstance<py::bool_>(value) || PyIndex_Check(value.ptr()) == 0) {
    throw py::type_error(name + " is " + wanted + ", not " + TypeName(value));
  }
  const auto number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!number) throw py::error_already_set();
  int overflow = 0;
  const long long result = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (overflow != 0) return std::nullopt;
  return result;
}

// A number of the kit options' table (checked against its range when the
// options are read), named as the Python argument.
long long OptionNumber(const char* name, const py::handle& value, const NumberRange& range) {
  const std::optional<long long> number = WholeNumber(name, value);
  if (!number) RaiseArgument(std::string(name) + ": " + NotANumberIn(std::string(py::str(value)), range));
  return *number;
}

std::optional<long long> OptionalOptionNumber(const char* name, const py::handle& value, const NumberRange& range) {
  if (value.is_none()) return std::nullopt;
  return OptionNumber(name, value, range);
}

int Level(const char* name, const py::handle& value) {
  const std::optional<long long> level = WholeNumber(std::string(name) + ": level", value);
  if (!level || (*level != 0 && *level != 1)) {
    RaiseArgument(std::string(name) + ": level " + std::string(py::str(value)) + " is neither 0 (low) nor 1 (high)");
  }
  return static_cast<int>(*level);
}

// power(on): True or False, and 1 or 0 alike.
bool SupplyOn(const py::handle& value) {
  if (py::isinstance<py::bool_>(value)) return value.cast<bool>();
  constexpr const char* kWanted = "True or False (or 1 or 0)";
  const std::optional<long long> on = WholeNumber("power: on", value, kWanted);
  if (!on || (*on != 0 && *on != 1)) {
    RaiseArgument(std::string("power: on is ") + kWanted + ", not " + std::string(py::str(value)));
  }
  return *on == 1;
}

// A trim value, -127 to 127: trim_program(value), verify(trim=...).
// name: the argument in a TypeError; prefix: before the value out of range.
int TrimArgument(const char* name, const char* prefix, const py::handle& value) {
  const std::optional<long long> trim = WholeNumber(name, value);
  if (!trim || *trim < kTrimMin || *trim > kTrimMax) {
    RaiseArgument(std::string(prefix) + " " + std::string(py::str(value)) + " is outside -127..127");
  }
  return static_cast<int>(*trim);
}

KitOptions OptionsOf(KitArguments arguments, const py::object& sim, const py::object& simKit,
                     const UserConfig* defaults) {
  if (defaults != nullptr) ApplyDefaults(*defaults, arguments);
  if (!sim.is_none()) arguments.sim = KeysOf("sim", sim);
  arguments.simKit = SimKitTexts(simKit);
  KitOptions options;
  if (std::string error = ReadKitArguments(arguments, options); !error.empty()) RaiseArgument(error);
  return options;
}

std::optional<std::string> PathText(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  return path->string();
}

KitCall KitCallOf(std::optional<std::string> driver, std::optional<std::string> serial, const py::object& index,
                  std::optional<std::string> usbPath, const std::optional<std::filesystem::path>& trace,
                  const py::object& simKits, const py::object& sim, const py::object& simKit,
                  const py::object& simLatencyUs, bool simNoWait, bool strict, bool dryRun,
                  const std::optional<std::filesystem::path>& backup, const UserConfig* defaults) {
  KitArguments arguments;
  arguments.driver = std::move(driver);
  arguments.serial = std::move(serial);
  arguments.index = OptionalOptionNumber("index", index, kIndexRange);
  arguments.usbPath = std::move(usbPath);
  arguments.trace = PathText(trace);
  arguments.simKits = OptionNumber("sim_kits", simKits, kSimKitsRange);
  arguments.simLatencyUs = OptionNumber("sim_latency_us", simLatencyUs, kLatencyRange);
  KitCall call{OptionsOf(arguments, sim, simKit, defaults), simNoWait, strict, dryRun, PathText(backup).value_or("")};
  if (simNoWait && call.options.driver != "sim") RaiseArgument("sim_no_wait applies to driver='sim' only");
  return call;
}

}  // namespace quillon::python
