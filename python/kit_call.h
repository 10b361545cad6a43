#pragma once
// The arguments of quillon.Kit, list_kits and the steps as Python gives
// them, read into plain values and checked whole: numbers that are whole
// numbers (never a bool), names from their tables, the simulated kits'
// keys, paths. A wrong one raises ArgumentError or TypeError naming the
// argument, before any driver is made.

#include <pybind11/pybind11.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "options/kit_options.h"
#include "options/choice_list.h"
#include "options/user_config.h"
#include "options/whole_number.h"
#include "python/binding.h"
#include "python/kit_arguments.h"

namespace quillon::python {

template <typename T>
std::optional<T> Field(const char* name, const std::optional<std::string>& text,
                       std::optional<T> (*parse)(std::string_view), std::span<const std::string_view> names) {
  if (!text) return std::nullopt;
  const std::optional<T> parsed = parse(*text);
  if (!parsed) RaiseArgument(std::string(name) + ": unknown value '" + *text + "' (" + ChoiceList(names) + ")");
  return parsed;
}

std::string TypeName(const py::handle& value);
// A whole number: an int (or what has __index__), never a bool (True is no
// number here), a float, None or a text (TypeError naming what it is);
// empty when it does not fit 64 bits, which is outside every range.
std::optional<long long> WholeNumber(const std::string& name, const py::handle& value,
                                     const char* wanted = "a whole number");
// A number of the kit options' table (checked against its range when the
// options are read), named as the Python argument.
long long OptionNumber(const char* name, const py::handle& value, const NumberRange& range);
std::optional<long long> OptionalOptionNumber(const char* name, const py::handle& value, const NumberRange& range);
// A pin level: 0 or 1.
int Level(const char* name, const py::handle& value);
// power(on): True or False, and 1 or 0 alike.
bool SupplyOn(const py::handle& value);
// A trim value, -127 to 127: trim_program(value), verify(trim=...).
// name: the argument in a TypeError; prefix: before the value out of range.
int TrimArgument(const char* name, const char* prefix, const py::handle& value);
KitOptions OptionsOf(KitArguments arguments, const py::object& sim, const py::object& simKit,
                     const UserConfig* defaults);
std::optional<std::string> PathText(const std::optional<std::filesystem::path>& path);

// The keyword arguments Kit and list_kits both take, read and checked whole
// before any driver is made.
struct KitCall {
  KitOptions options;
  bool noWait = false;
  bool strict = false;
  bool dryRun = false;
  std::string backupDir;  // none when empty
};

KitCall KitCallOf(std::optional<std::string> driver, std::optional<std::string> serial, const py::object& index,
                  std::optional<std::string> usbPath, const std::optional<std::filesystem::path>& trace,
                  const py::object& simKits, const py::object& sim, const py::object& simKit,
                  const py::object& simLatencyUs, bool simNoWait, bool strict, bool dryRun,
                  const std::optional<std::filesystem::path>& backup, const UserConfig* defaults);

// Calls define with the keyword arguments of KitCallOf, in its order:
// Kit() and list_kits() take the same.
template <typename Define>
void WithKitArguments(Define&& define) {
  define(py::arg("driver") = py::none(), py::kw_only(), py::arg("serial") = py::none(), py::arg("index") = py::none(),
         py::arg("usb_path") = py::none(), py::arg("trace") = py::none(), py::arg("sim_kits") = 0,
         py::arg("sim") = py::none(), py::arg("sim_kit") = py::none(), py::arg("sim_latency_us") = 0,
         py::arg("sim_no_wait") = false, py::arg("strict") = false, py::arg("dry_run") = false,
         py::arg("backup") = py::none(), py::arg("defaults") = py::none());
}

}  // namespace quillon::python
