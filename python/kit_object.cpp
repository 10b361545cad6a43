/*
 * Binds PyKit to Python as quillon.Kit: the constructor, the with protocol, the steps on the chip
 * and some read-only properties. A step's Python arguments are turned into plain C++ values first,
 * so a wrong one raises before the session is asked for anything. The step then runs through
 * Released on the session inside PyKit and comes back as a StepResult. Check, or Compared for the
 * two verify methods, turns a failed result into a Python exception; otherwise the result is
 * copied into the value the script gets. Steps need an open kit, and a kit can be opened once.
 */
#include "python/kit_object.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "chip/config_register.h"
#include "chip/trim_text.h"
#include "link/printable_text.h"
#include "python/kit_call.h"
#include "python/python_text.h"
#include "python/user_defaults.h"

namespace quillon::python {

// The constructor is added inside the WithKitArguments callback, which runs before that call
// returns, so it can capture the local class object by reference; the methods and properties are
// then chained onto the same object.
void DefineKit(py::module_& m) {
  // The kit.
  py::class_<PyKit> kit(m, "Kit", WithDrivers(R"doc(A session with one kit.

    with quillon.Kit(driver="sim", sim_kits=8, serial="QSIM0003") as kit:
        kit.trim_program(-12)

Entering opens the kit and starts the link (KitUnreachable when it cannot);
leaving switches the supply off and shuts the link down, also when the block
ends with an exception. A Kit is one session: open it once.

)doc",
                                                               R"doc(.
serial / index / usb_path: which of the driver's kits, as list_kits() shows
    them (usb_path: where it is plugged in, '1-4.2'); one of them at most,
    the first kit when none.
trace: record every bus call to this file, a VCD waveform.
sim_kits: N simulated kits, serial numbers QSIM0001 to QSIM000N.
sim: keys every simulated kit starts with: part ('ZT7410' or 'ZT7410C'),
    config (bits 0-6), trim (-127..127), fail_write (bus write N fails and
    unplugs the kit), fail_pin_read (read N of the bus lines fails),
    stuck ('MASK:VALUE'), flicker (MASK).
sim_kit: kits by serial number with their keys: {"LAB-X": {"trim": -12}},
    or texts as quillonctl's --sim-kit takes them ("LAB-X,trim=-12").
sim_latency_us: every bus call of a simulated kit waits this long for real.
sim_no_wait: the protocol's pauses take no real time (fast tests).
strict: a bus call the kit refuses fails the step (KitUnreachable), as in
    quillonctl, instead of being reported on the step's result.
dry_run: program, program_from and trim_program read the chip and return
    what they would write, and write nothing (quillonctl --dry-run); power,
    reset, trig and pulse do nothing.
backup: a folder: the chip's settings are saved there before the first step
    that writes, once per session (quillonctl --backup); checked when the
    kit is opened (SettingsError). backup_path says where.
defaults: quillonctl's configuration file (load_defaults()): its driver when
    none is given, its aliases for serial.)doc"));
  // The pack holds the names and defaults in the order of KitCallOf. The lambda's parameters below
  // must keep that order, as pybind11 pairs them by position; py::kw_only() in the pack is a
  // marker and has no parameter of its own.
  WithKitArguments([&](auto... arguments) {
    // The numbers and the simulated kits' keys arrive as plain Python objects, so that KitCallOf
    // can judge them itself. As a C++ integer parameter, sim_kits=True would quietly become 1;
    // this way it is a TypeError naming sim_kits.
    kit.def(py::init([](std::optional<std::string> driver, std::optional<std::string> serial, const py::object& index,
                        std::optional<std::string> usbPath, const std::optional<std::filesystem::path>& trace,
                        const py::object& simKits, const py::object& sim, const py::object& simKit,
                        const py::object& simLatencyUs, bool simNoWait, bool strict, bool dryRun,
                        const std::optional<std::filesystem::path>& backup, const UserConfig* defaults) {
              // Raises for any wrong argument before a PyKit exists. The driver is not made here
              // but in Open.
              KitCall call = KitCallOf(std::move(driver), std::move(serial), index, std::move(usbPath), trace, simKits,
                                       sim, simKit, simLatencyUs, simNoWait, strict, dryRun, backup, defaults);
              // Returned by pointer because the session inside PyKit locks a mutex of its own and
              // so cannot be moved into place.
              return std::make_unique<PyKit>(std::move(call));
            }),
            arguments...);
  });
  kit.def(
         "open",
         [](PyKit& self) {
           // Open raises when the session could not be opened, so past this line the result of
           // opening is set and can be dereferenced.
           self.Open();
           return *self.Opened();
         },
         "Opens the kit and starts the link; the with statement calls it.")
      .def(
          "close",
          [](PyKit& self) {
            // A second close gets an empty StepResult from the session, which passes Check, so
            // closing twice raises nothing.
            const StepResult step = Released([&] { return self.Session().Close(); });
            Check(step);
            return ResultOf(step);
          },
          "Switches the supply off and shuts the link down; the with statement calls it. Again: nothing.")
      .def("__enter__",
           [](py::object self) {
             // Takes the Python object rather than a PyKit&, so that "as kit" binds the very
             // object the with statement was given. If Open raises here, Python does not call
             // __exit__; the session's Open has then already closed and released what it had
             // started.
             self.cast<PyKit&>().Open();
             return self;
           })
      .def("__exit__",
           [](PyKit& self, const py::object& type, const py::object&, const py::object&) {
             // The session is closed however the block ended; only the raising of a failed close
             // depends on it. After a kit.close() inside the block this does nothing.
             const StepResult step = Released([&] { return self.Session().Close(); });
             // An exception on its way out is the one the script sees; None:
             // it is never swallowed.
             if (type.is_none()) Check(step);
           })
      .def_property_readonly(
          "is_open",
          [](PyKit& self) {
            py::gil_scoped_release released;  // waits while another thread's step has the kit
            return self.Session().IsOpen();
          },
          "True between open() and close().")
      .def_property_readonly("open_result", &PyKit::Opened,
                             "What opening gave: the messages of what it went on past (a refused bit-mode "
                             "setting); None before open.")
      .def_property_readonly("driver", [](PyKit& self) { return self.Session().Options().driver; },
                             "The driver's name.")
      .def(
          "read",
          [](PyKit& self) {
            const StepResult step = Released([&] { return self.Session().Read(); });
            Check(step);
            return ConfigOf(step);
          },
          "Reads the configuration register (until two reads agree).")
      .def(
          "program",
          [](PyKit& self, const std::optional<std::string>& counter, const std::optional<std::string>& mode,
             const std::optional<std::string>& power, const std::optional<std::string>& trip) {
            // An argument left at None stays empty in the choice, which means the chip keeps that
            // field. An unknown word raises in Field, listing the accepted names, before the kit
            // is touched.
            FieldChoice fields;
            fields.counter = Field("counter", counter, ParseCounter, CounterNames());
            fields.mode = Field("mode", mode, ParseOpMode, OpModeNames());
            fields.power = Field("power", power, ParsePowerMode, PowerModeNames());
            fields.trip = Field("trip", trip, ParseTripLevels, TripLevelNames());
            // Field has already refused unknown words, so looking at the texts is enough to tell
            // whether any field was chosen.
            if (!counter && !mode && !power && !trip) {
              RaiseArgument("program: give at least one of counter, mode, power, trip");
            }
            const StepResult step = Released([&] { return self.Session().Program(fields); });
            // When a configuration was read, the exception can carry it together with the byte
            // that was programmed. The plain Check after it covers a step that failed before there
            // was a configuration, where ConfigOf would have nothing to convert.
            if (step.config) Check(step, py::cast(ConfigOf(step)), py::cast(step.programmed));
            Check(step);
            return ConfigOf(step);
          },
          py::kw_only(), py::arg("counter") = py::none(), py::arg("mode") = py::none(), py::arg("power") = py::none(),
          py::arg("trip") = py::none(),
          R"doc(Programs the fields given; the others keep what the chip holds (read first).

Returns the configuration read back. Raises VerifyError when it differs from
what was programmed. Names in any letter case: counter '1', '10', '100',
'1K', '10K', '100K', '1M'; mode 'astable', 'monostable'; power 'micro',
'low'; trip 'standard', 'low'.)doc")
      .def(
          "trim_read",
          [](PyKit& self) {
            const StepResult step = Released([&] { return self.Session().TrimRead(); });
            Check(step);
            return TrimOf(step);
          },
          "Reads the trim register (NoTrimCapacitor on a ZT7410).")
      .def(
          "trim_program",
          [](PyKit& self, const py::object& argument) {
            // The first text opens a TypeError, the second a range error: "12" gives
            // "trim_program: value is a whole number, not str", and 200 gives "trim_program: 200
            // is outside -127..127".
            const int value = TrimArgument("trim_program: value", "trim_program:", argument);
            const StepResult step = Released([&] { return self.Session().TrimProgram(value); });
            // As in program: the trim read back and the one asked for go with the exception if a
            // trim was read, and the second Check handles a failure without one.
            if (step.trim) Check(step, py::cast(TrimOf(step)), py::cast(value));
            Check(step);
            return TrimOf(step);
          },
          py::arg("value"),
          "Programs the trim (-127 to 127) and returns what was read back (VerifyError when it differs; "
          "NoTrimCapacitor on a ZT7410: nothing is written).")
      .def(
          "power",
          [](PyKit& self, const py::object& argument) {
            // True, False, 1 and 0 pass; 2 is an argument error and a text is a TypeError, both
            // raised before the supply is touched.
            const bool on = SupplyOn(argument);
            const StepResult step = Released([&] { return self.Session().Power(on); });
            Check(step);
            return ResultOf(step);
          },
          py::arg("on"), "Switches the chip's supply on (True or 1) or off (False or 0).")
      .def(
          "reset",
          [](PyKit& self, const py::object& argument) {
            // Unlike power, a level takes no bool: reset(True) is a TypeError, and reset(2) raises
            // "reset: level 2 is neither 0 (low) nor 1 (high)".
            const int level = Level("reset", argument);
            const StepResult step = Released([&] { return self.Session().Reset(level); });
            Check(step);
            return ResultOf(step);
          },
          py::arg("level"), "Drives Reset-B: 0 low, 1 high.")
      .def(
          "trig",
          [](PyKit& self, const py::object& argument) {
            const int level = Level("trig", argument);
            const StepResult step = Released([&] { return self.Session().Trig(level); });
            Check(step);
            return ResultOf(step);
          },
          py::arg("level"), "Drives Trig-B: 0 low, 1 high.")
      .def(
          "pulse",
          [](PyKit& self) {
            const StepResult step = Released([&] { return self.Session().Pulse(); });
            Check(step);
            return ResultOf(step);
          },
          "Gives Trig-B one negative pulse; it ends high.")
      .def(
          "save",
          [](PyKit& self, const std::filesystem::path& path) {
            const std::string text = path.string();
            const StepResult step = Released([&] { return self.Session().Save(text); });
            Check(step);
            SettingsValue value;
            // Fills the part a SettingsValue shares with every other step's result by assigning to
            // its base; the fields of its own follow.
            static_cast<ResultValue&>(value) = ResultOf(step);
            value.path = text;
            value.config = ConfigOf(step);
            // The step's messages are already on the outer value, so the nested configuration does
            // not show them a second time.
            value.config.messages.clear();
            value.trim = step.trim;
            return value;
          },
          py::arg("path"),
          "Reads the configuration (and the trim of a ZT7410C) into a settings file, as quillonctl read --save "
          "writes it.")
      .def(
          "program_from",
          [](PyKit& self, const std::filesystem::path& path, bool configOnly) {
            const std::string text = path.string();
            const StepResult step = Released([&] { return self.Session().ProgramFrom(text, configOnly); });
            // The trim is programmed after the fields, so once one was written and read back, the
            // exception carries the trim pair; before that it carries the configuration pair. The
            // order of these two tests matters, because a step that got as far as the trim may
            // hold a configuration too.
            if (step.trimProgrammed && step.trim) {
              Check(step, py::cast(TrimOf(step)), py::cast(step.trimProgrammed));
            } else if (step.config) {
              Check(step, py::cast(ConfigOf(step)), py::cast(step.programmed));
            }
            // Reached with a failure when nothing was read back, such as a bad settings file; it
            // must come before ConfigOf, which needs a configuration.
            Check(step);
            SettingsValue value;
            static_cast<ResultValue&>(value) = ResultOf(step);
            value.path = text;
            value.config = ConfigOf(step);
            value.config.messages.clear();
            value.trim = step.trim;
            value.trimSkipped = step.trimSkipped;
            return value;
          },
          py::arg("path"), py::kw_only(), py::arg("config_only") = false,
          "Programs a settings file (quillonctl's) into the chip: every field, then its trim on a ZT7410C. "
          "SettingsError for a bad file, before the kit is touched; VerifyError, with nothing written, for a file "
          "of the other part (programming cannot change the part). config_only=True writes the file's "
          "configuration alone, without its trim, on either part.")
      .def(
          "verify",
          [](PyKit& self, const std::optional<std::string>& counter, const std::optional<std::string>& mode,
             const std::optional<std::string>& power, const std::optional<std::string>& trip,
             const py::object& trim) {
            VerifyStep verify;
            verify.counter = Field("counter", counter, ParseCounter, CounterNames());
            verify.mode = Field("mode", mode, ParseOpMode, OpModeNames());
            verify.power = Field("power", power, ParsePowerMode, PowerModeNames());
            verify.trip = Field("trip", trip, ParseTripLevels, TripLevelNames());
            // Only None means "do not compare the trim". trim=0 is a real value: it fills the
            // optional, so the test below counts it as given.
            if (!trim.is_none()) verify.trim = TrimArgument("verify: trim", "verify: trim", trim);
            if (!verify.AnyFieldGiven() && !verify.trim) {
              RaiseArgument("verify: give at least one of counter, mode, power, trip, trim");
            }
            const StepResult step = Released([&] { return self.Session().Verify(verify); });
            // Compared takes the place of Check here, because a difference has to raise with the
            // whole comparison attached and not just the failure's text.
            return Compared(step);
          },
          py::kw_only(), py::arg("counter") = py::none(), py::arg("mode") = py::none(), py::arg("power") = py::none(),
          py::arg("trip") = py::none(), py::arg("trim") = py::none(),
          R"doc(Compares the chip with the fields given; writes nothing.

Returns the Comparison. Raises VerifyError when a field differs, in
quillonctl's words ("the chip differs in counter (the chip holds 1, not
1K); ..."), its 'comparison' saying how; NoTrimCapacitor for a trim on a
ZT7410. Fields as program() takes them; trim -127 to 127.)doc")
      .def(
          "verify_from",
          [](PyKit& self, const std::filesystem::path& path) {
            const std::string text = path.string();
            const StepResult step = Released([&] { return self.Session().VerifyFrom(text); });
            return Compared(step);
          },
          py::arg("path"),
          "Compares the chip with a settings file (quillonctl verify --from): the part when the file names one, "
          "every field, bit 6, and the trim on a part that has it; writes nothing. SettingsError for a bad file, "
          "before the kit is touched; VerifyError when the chip differs.")
      .def_property_readonly(
          "dry_run",
          [](PyKit& self) {
            // The session's lock may be held by another thread's step. Waiting for it with the GIL
            // held would stall all Python threads until that step ends. The bool is converted to
            // Python after the lambda has returned, when the GIL is held again.
            py::gil_scoped_release released;
            return self.Session().DryRun();
          },
          "True when nothing is written (dry_run=True, or run_all's dry run).")
      .def_property_readonly(
          "backup_path",
          [](PyKit& self) {
            // The path is fetched as a C++ string in a block of its own, because the GIL must be
            // held again before None or the path's Python text is created below.
            std::string path;
            {
              py::gil_scoped_release released;
              path = self.Session().BackupPath();
            }
            return path.empty() ? py::object(py::none()) : FsText(path);
          },
          "The backup made before the first step that wrote (backup=DIR), as os.fsdecode gives its name; None "
          "before one was made.")
      .def(
          "sim_state",
          [](PyKit& self) {
            py::gil_scoped_release released;  // waits while another thread's step has the kit
            // The snapshot is a copy of plain values, so it does not change when the kit goes on
            // working; ask again for the newer state.
            return self.Session().SimState();
          },
          "The simulated kit as it is now (also after close); None for the other drivers or before open.")
      .def("__repr__", &PyKit::Repr);
  InModule(kit);
}

}  // namespace quillon::python
