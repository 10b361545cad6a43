// The quillon Python module for bench scripts: its values, exceptions,
// defaults and listing here; the Kit in kit_object.cpp, run_all in
// bench_binding.cpp. Every call that reaches a kit runs with the GIL
// released, so threads drive several kits at once; a step that fails raises
// one of the module's exceptions with quillonctl's words for it.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chip/config_register.h"
#include "chip/trim_text.h"
#include "options/driver_table.h"
#include "python/bench_binding.h"
#include "python/binding.h"
#include "python/kit_call.h"
#include "python/kit_object.h"
#include "python/list_kits.h"
#include "python/python_text.h"
#include "python/user_defaults.h"
#include "python/values.h"

namespace quillon::python {
namespace {

constexpr const char* kModuleDoc = R"doc(The ZT7410 / ZT7410C timer-chip evaluation kit from Python.

A kit is one object, used as a context manager::

    import quillon
    with quillon.Kit(driver="sim") as kit:
        config = kit.program(counter="1K", mode="monostable")
        print(config.counter, config.mode, hex(config.raw))

Steps that need the chip switch its supply on first; leaving the ``with``
block switches it off and shuts the link down, also on an exception. A
step that fails raises a subclass of :class:`quillon.Error` with the words
quillonctl uses. Calls that reach a kit release the GIL: one thread per kit
drives several kits at once.
)doc";

}  // namespace

void DefineModule(py::module_& m) {
  m.doc() = kModuleDoc;
  m.attr("__version__") = QUILLON_VERSION;

  // Exceptions.
  exceptions.error = NewException(m, "Error", "Every error of the quillon module.", PyExc_Exception);
  exceptions.error.attr("messages") = py::list();
  exceptions.unreachable = NewException(
      m, "KitUnreachable",
      "The kit could not be reached: no driver library, no kit, no permission, a bus call it refused (with "
      "strict=True) or a chip whose answer never settled.",
      exceptions.error);
  exceptions.linkLost = NewException(
      m, "LinkError", "A write to the kit failed (unplugged): the link is gone, and every later step fails too.",
      exceptions.unreachable);
  exceptions.argument = NewException(m, "ArgumentError", "An argument the kit cannot take (also a ValueError).",
                                     py::make_tuple(exceptions.error, py::handle(PyExc_ValueError)));
  exceptions.settings = NewException(m, "SettingsError",
                                     "A settings file that cannot be read, is not valid, or cannot be written.",
                                     exceptions.argument);
  exceptions.verify = NewException(
      m, "VerifyError",
      "What was read back after programming differs from what was programmed ('programmed' and 'read_back' "
      "say what), or verify() found the chip different ('comparison' says how, 'read_back' what the chip holds).",
      exceptions.error);
  exceptions.verify.attr("programmed") = py::none();
  exceptions.verify.attr("read_back") = py::none();
  exceptions.verify.attr("comparison") = py::none();
  exceptions.noTrim = NewException(m, "NoTrimCapacitor",
                                   "A trim step on a ZT7410, which has no trim capacitor (only a ZT7410C has).",
                                   exceptions.error);

  // Values.
  py::class_<MessageValue> message(m, "Message", "A message of a step, as the panel would show it.");
  message.def_readonly("text", &MessageValue::text, "The message, word for word.")
      .def_readonly("detail", &MessageValue::detail, "Further lines (why, and what to do); empty when none.")
      .def_readonly("count", &MessageValue::count, "How often it came during the step.")
      .def("__str__", &MessageLine)
      .def("__repr__", [](const MessageValue& value) { return Repr(value); });
  InModule(message);

  py::class_<ResultValue> result(m, "Result", "What a step gives besides its value.");
  result
      .def_readonly("messages", &ResultValue::messages,
                    "The messages of what the step went on past (a bit-mode setting the kit refused), in order.")
      .def_readonly("refused_calls", &ResultValue::refusedCalls,
                    "Bus calls the kit refused during the step; a value read then is not to be trusted.")
      .def_property_readonly("ok", [](const ResultValue& value) { return value.refusedCalls == 0; },
                             "True when every bus call of the step went through.")
      .def("__repr__", [](const ResultValue& value) {
        return "Result(messages=" + std::to_string(value.messages.size()) +
               ", refused_calls=" + std::to_string(value.refusedCalls) + ")";
      });
  InModule(result);

  py::class_<ConfigValue, ResultValue> config(m, "Config", "The configuration register, decoded.");
  config.def_readonly("part", &ConfigValue::part, "'ZT7410' or 'ZT7410C' (with the trim capacitor).")
      .def_readonly("counter", &ConfigValue::counter, "'1', '10', '100', '1K', '10K', '100K', '1M' (or 'none').")
      .def_readonly("mode", &ConfigValue::mode, "'astable' or 'monostable'.")
      .def_readonly("power", &ConfigValue::power, "'micro' or 'low'.")
      .def_readonly("trip", &ConfigValue::trip, "'standard' or 'low'.")
      .def_readonly("raw", &ConfigValue::raw, "The register's byte as read (bit 7: the part).")
      .def_readonly("config", &ConfigValue::config, "Bits 0 to 6, as programmed; the part is 'part'.")
      .def_readonly("reads", &ConfigValue::reads, "How many reads it took until two agreed.")
      .def_readonly("programmed", &ConfigValue::programmed, "The byte written, for program(); else None.")
      .def_property_readonly("has_trim_capacitor", &ConfigValue::HasTrimCapacitor, "True on a ZT7410C.")
      .def("__repr__", [](const ConfigValue& value) { return Repr(value); });
  InModule(config);

  py::class_<TrimValue, ResultValue> trim(m, "Trim", "The trim register.");
  trim.def_readonly("value", &TrimValue::value, "The trim setting, -127 to 127.")
      .def_property_readonly("code", &TrimValue::Code, "What the register holds: value + 127.")
      .def_readonly("programmed", &TrimValue::programmed, "The value written, for trim_program(); else None.")
      .def("__int__", [](const TrimValue& value) { return value.value; })
      .def("__repr__", [](const TrimValue& value) { return Repr(value); });
  InModule(trim);

  py::class_<SettingsValue, ResultValue> settings(m, "Settings", "A chip's settings, as a settings file holds them.");
  settings
      .def_property_readonly(
          "path", [](const SettingsValue& value) { return FsText(value.path); },
          "The settings file, as os.fsdecode gives its name.")
      .def_readonly("config", &SettingsValue::config, "The configuration read (or read back).")
      .def_readonly("trim", &SettingsValue::trim, "The trim read (or read back); None without the capacitor.")
      .def_readonly("trim_skipped", &SettingsValue::trimSkipped,
                    "program_from(): the file had a trim, the part has no capacitor to take it.")
      .def("__repr__", [](const SettingsValue& value) { return Repr(value); });
  InModule(settings);

  py::class_<FieldValue> field(m, "FieldComparison", "One field verify() compared.");
  field.def_readonly("field", &FieldValue::field, "'part', 'counter', 'mode', 'power', 'trip', 'bit6' or 'trim'.")
      .def_readonly("chip", &FieldValue::chip, "What the chip holds, as a settings file writes it ('1K', '-12').")
      .def_readonly("wanted", &FieldValue::wanted, "What it was compared with.")
      .def_property_readonly("differs", &FieldValue::Differs, "True when the chip holds something else.")
      .def("__repr__", [](const FieldValue& value) { return Repr(value); });
  InModule(field);

  py::class_<ComparisonValue, ResultValue> comparison(m, "Comparison",
                                                     "What verify() or verify_from() compared with the chip.");
  comparison
      .def_readonly("fields", &ComparisonValue::fields, "Every field compared, in the order quillonctl names them.")
      .def_property_readonly("differing", &ComparisonValue::Differing, "The fields that differ; empty when none.")
      .def_property_readonly("verified", &ComparisonValue::Verified, "True when no field differs.")
      .def_readonly("config", &ComparisonValue::config, "The configuration the chip holds.")
      .def_readonly("trim", &ComparisonValue::trim, "The trim the chip holds, when one was compared; else None.")
      .def_readonly("trim_skipped", &ComparisonValue::trimSkipped,
                    "verify_from(): the file has a trim, the part has no capacitor to compare it with.")
      .def_property_readonly(
          "settings_file",
          [](const ComparisonValue& value) { return value.path.empty() ? py::object(py::none()) : FsText(value.path); },
          "verify_from()'s settings file, as os.fsdecode gives its name; None for verify().")
      .def("__repr__", [](const ComparisonValue& value) { return Repr(value); });
  InModule(comparison);

  py::class_<KitInfoValue> kitInfo(m, "KitInfo", "A kit a driver can reach, as list_kits() finds it.");
  kitInfo.def_readonly("index", &KitInfoValue::index, "What Kit(index=...) opens, in the driver's order.")
      .def_readonly("serial", &KitInfoValue::serial, "What Kit(serial=...) opens; empty when unreadable.")
      .def_readonly("usb_path", &KitInfoValue::usbPath,
                    "Where it is plugged in, what Kit(usb_path=...) opens: '1-4.2' (bus 1, port 4, port 2 of the "
                    "hub there), a D2XX location id ('0x2114'); empty when the driver cannot tell.")
      .def_readonly("description", &KitInfoValue::description, "The USB product string.")
      .def_readonly("driver", &KitInfoValue::driver, "The driver's name.")
      .def_readonly("reachable", &KitInfoValue::reachable, "False when this user cannot open the kit.")
      .def_readonly("reason", &KitInfoValue::reason, "Why not, when not reachable; else None.")
      .def("__repr__", [](const KitInfoValue& value) { return Repr(value); });
  InModule(kitInfo);

  py::class_<SimSnapshot> simState(m, "SimState", "A simulated kit as it is now (driver='sim' only).");
  simState.def_readonly("serial", &SimSnapshot::serial, "The kit's serial number.")
      .def_readonly("open", &SimSnapshot::open, "The kit is open.")
      .def_readonly("bit_bang", &SimSnapshot::bitBang, "The board is in bit-bang mode.")
      .def_readonly("powered", &SimSnapshot::powered, "The chip's supply is on.")
      .def_readonly("config", &SimSnapshot::config, "The configuration register's byte.")
      .def_readonly("trim", &SimSnapshot::trim, "The trim value, -127 to 127.")
      .def_readonly("reset", &SimSnapshot::reset, "Reset-B's level (1: high).")
      .def_readonly("trig", &SimSnapshot::trig, "Trig-B's level (1: high).")
      .def_readonly("writes", &SimSnapshot::writes, "Bus writes that reached the board.")
      .def("__repr__", [](const SimSnapshot& value) { return Repr(value); });
  InModule(simState);

  // quillonctl's configuration file, read only when a script asks.
  py::class_<UserConfig> defaults(m, "Defaults", R"doc(quillonctl's configuration file, as load_defaults() read it.

Kit(defaults=...) and list_kits(defaults=...) take its driver where the
call names none, and Kit(serial=...) takes its aliases.)doc");
  auto optional = [](const std::optional<quillon::ConfigValue>& value) -> std::optional<std::string> {
    return value ? std::optional<std::string>(value->value) : std::nullopt;
  };
  defaults.def_readonly("path", &UserConfig::path, "The file read (or looked for); empty when no folder is known.")
      .def_readonly("found", &UserConfig::found, "False when there is no such file: it then sets nothing.")
      .def_property_readonly("driver", [optional](const UserConfig& c) { return optional(c.driver); },
                             "[defaults] driver, or None.")
      .def_property_readonly("backup", [optional](const UserConfig& c) { return optional(c.backup); },
                             "[defaults] backup (quillonctl's --backup folder), or None.")
      .def_property_readonly("log", [optional](const UserConfig& c) { return optional(c.log); },
                             "[defaults] log (quillonctl's --log file), or None.")
      .def_property_readonly("report", [optional](const UserConfig& c) { return optional(c.report); },
                             "[defaults] report (quillonctl's --report file for --all), or None.")
      .def_property_readonly(
          "aliases",
          [](const UserConfig& c) {
            py::dict aliases;
            for (const ConfigAlias& alias : c.aliases) aliases[py::str(alias.name)] = alias.serial;
            return aliases;
          },
          "[aliases]: each name with the serial number it stands for.")
      .def(
          "serial_of",
          [](const UserConfig& c, const std::string& name) {
            const ConfigAlias* alias = c.FindAlias(name);
            return alias != nullptr ? alias->serial : name;
          },
          py::arg("name"), "The serial number an alias stands for; any other name as it is.")
      .def("__repr__", [](const UserConfig& c) {
        return "<quillon.Defaults " + std::string(py::repr(py::str(c.path))) + (c.found ? "" : " (none)") + ">";
      });
  InModule(defaults);
  m.def(
      "load_defaults",
      [](std::optional<std::filesystem::path> path) {
        const std::string file = path ? path->string() : UserConfigPath();
        UserConfigRead read;
        {
          py::gil_scoped_release released;
          read = ReadUserConfig(file);
        }
        if (!read.error.empty()) Raise(exceptions.settings, read.error);
        return read.config;
      },
      py::arg("path") = py::none(),
      R"doc(Reads quillonctl's configuration file: path, or by default the user's
($XDG_CONFIG_HOME/quillon/quillonctl.conf, ~/.config/quillon/quillonctl.conf;
%APPDATA%\Quillon\quillonctl.conf on Windows). A file that does not exist
sets nothing; a bad one raises SettingsError naming its line. Nothing else
in the module reads the file.)doc");

  // Listing.
  WithKitArguments([&](auto... arguments) {
    m.def(
        "list_kits",
        [](std::optional<std::string> driver, std::optional<std::string> serial, const py::object& index,
           std::optional<std::string> usbPath, const std::optional<std::filesystem::path>& trace,
           const py::object& simKits, const py::object& sim, const py::object& simKit, const py::object& simLatencyUs,
           bool simNoWait, bool strict, bool dryRun, const std::optional<std::filesystem::path>& backup,
           const UserConfig* defaults) {
          KitOptions options = KitCallOf(std::move(driver), std::move(serial), index, std::move(usbPath), trace,
                                         simKits, sim, simKit, simLatencyUs, simNoWait, strict, dryRun, backup,
                                         defaults)
                                   .options;
          // A listing shows every kit and writes no trace (it would replace the session's).
          options.kit = {};
          options.indexGiven = false;
          options.tracePath.clear();
          Listing listing;
          {
            py::gil_scoped_release released;
            listing = ListKits(options);
          }
          if (!listing.error.empty()) Raise(exceptions.unreachable, listing.error);
          std::vector<KitInfoValue> kits;
          for (const KitEntry& entry : listing.list.kits) kits.push_back(KitInfoOf(entry));
          return kits;
        },
        arguments...,
        WithDrivers(R"doc(The kits the driver can reach now, in the order it opens them by index.

    BENCH = {"driver": "sim", "sim_kits": 8, "sim_no_wait": True}
    for info in quillon.list_kits(**BENCH):
        with quillon.Kit(usb_path=info.usb_path, **BENCH) as kit:
            kit.read()

)doc",
                    R"doc(; the sim_...
arguments set up the simulated bench as for Kit(); defaults: as for Kit().
It takes every argument Kit() takes, so one dict serves both, and checks
each as Kit() does (ArgumentError, TypeError) before the driver is made.
Those for one kit's session change nothing here: serial, index and usb_path
(the listing holds every kit the driver reaches), trace (no trace file is
written), sim_no_wait and strict (a listing neither waits nor drives the
bus), dry_run and backup (a listing writes nothing). Raises KitUnreachable when the driver cannot be made or cannot list
kits.)doc"));
  });

  DefineKit(m);
  DefineBench(m);
}

}  // namespace quillon::python

PYBIND11_MODULE(_quillon, m) { quillon::python::DefineModule(m); }
