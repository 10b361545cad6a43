// The quillon Python module: the kit session of chip/kit.h for bench
// scripts. Every call that reaches a kit runs with the GIL released, so
// threads drive several kits at once; a step that fails raises one of the
// module's exceptions with quillonctl's words for it.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chip/config_register.h"
#include "chip/trim_text.h"
#include "link/printable_text.h"
#include "options/driver_table.h"
#include "options/option_ranges.h"
#include "options/whole_number.h"
#include "python/kit_arguments.h"
#include "python/kit_session.h"
#include "python/list_kits.h"
#include "python/python_text.h"
#include "python/run_all.h"
#include "session/exit_codes.h"
#include "python/user_defaults.h"
#include "python/values.h"

namespace py = pybind11;

namespace quillon::python {
namespace {

// The exception classes, made once with the module and kept for its life.
struct Exceptions {
  py::handle error, unreachable, linkLost, argument, settings, verify, noTrim;
};
Exceptions exceptions;

py::handle NewException(py::module_& m, const char* name, const char* doc, py::handle bases) {
  const std::string full = std::string("quillon.") + name;
  PyObject* type = PyErr_NewExceptionWithDoc(full.c_str(), doc, bases.ptr(), nullptr);
  if (type == nullptr) throw py::error_already_set();
  m.add_object(name, py::handle(type));
  return type;
}

py::handle ExceptionFor(StepFailureKind kind) {
  switch (kind) {
    case StepFailureKind::LinkLost: return exceptions.linkLost;
    case StepFailureKind::Usage: return exceptions.argument;
    case StepFailureKind::SettingsFile: return exceptions.settings;
    case StepFailureKind::VerifyFailed:
    case StepFailureKind::Differs:
    case StepFailureKind::PartDiffers: return exceptions.verify;
    case StepFailureKind::NoTrimCapacitor: return exceptions.noTrim;
    case StepFailureKind::Refused:
    case StepFailureKind::NotSettled:
    case StepFailureKind::NotBound:
    case StepFailureKind::NotOpened:
    case StepFailureKind::PowerOff: return exceptions.unreachable;
    case StepFailureKind::None:
    case StepFailureKind::NotOpen:
    case StepFailureKind::Stopped: break;
  }
  return exceptions.error;
}

// A text for Python. The module's texts show outside bytes escaped
// (chip/printable_text.h); a stray byte that is no UTF-8 still becomes
// \xNN, never a UnicodeDecodeError in place of the error meant.
py::str Text(const std::string& text) {
  PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "backslashreplace");
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

// A path as Python gives one back: the file system's bytes, as os.fsdecode
// makes a str of them.
py::str FsText(const std::string& path) {
  PyObject* decoded = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

[[noreturn]] void Raise(py::handle type, const std::string& text, const Notices& notices = {}) {
  py::object error = type(Text(text));
  error.attr("messages") = py::cast(MessagesOf(notices));
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

[[noreturn]] void RaiseArgument(const std::string& text) { Raise(exceptions.argument, text); }

// Raises the step's failure, if it has one; a VerifyError carries what was
// written and what was read back, and a verify's what it compared.
void Check(const StepResult& step, const py::object& readBack = py::none(), const py::object& programmed = py::none(),
           const py::object& comparison = py::none()) {
  if (!step.Failed()) return;
  const py::handle type = ExceptionFor(step.failure.kind);
  py::object error = type(Text(step.failure.text));
  error.attr("messages") = py::cast(MessagesOf(step.notices));
  if (type.is(exceptions.verify)) {
    error.attr("programmed") = programmed;
    error.attr("read_back") = readBack;
    error.attr("comparison") = comparison;
  }
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

// A verify's comparison; when the chip differs, a VerifyError with the
// comparison and what the chip holds.
ComparisonValue Compared(const StepResult& step) {
  if (step.failure.kind == StepFailureKind::Differs) {
    ConfigValue held = ConfigOf(step);
    held.messages.clear();
    Check(step, py::cast(held), py::none(), py::cast(ComparisonOf(step)));
  }
  Check(step);
  return ComparisonOf(step);
}

// Runs a step with the GIL released.
template <typename Step>
StepResult Released(Step&& step) {
  py::gil_scoped_release released;
  return step();
}

std::string Choices(std::span<const std::string_view> names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

template <typename T>
std::optional<T> Field(const char* name, const std::optional<std::string>& text,
                       std::optional<T> (*parse)(std::string_view), std::span<const std::string_view> names) {
  if (!text) return std::nullopt;
  const std::optional<T> parsed = parse(*text);
  if (!parsed) RaiseArgument(std::string(name) + ": unknown value '" + *text + "' (" + Choices(names) + ")");
  return parsed;
}

std::string TypeName(const py::handle& value) { return py::str(py::type::handle_of(value).attr("__name__")); }

// A whole number: an int (or what has __index__), never a bool (True is no
// number here), a float, None or a text (TypeError naming what it is);
// empty when it does not fit 64 bits, which is outside every range.
std::optional<long long> WholeNumber(const std::string& name, const py::handle& value,
                                     const char* wanted = "a whole number") {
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

// quillon.Kit: the session and what the script asked for.
class PyKit {
 public:
  explicit PyKit(KitCall call)
      : session_(std::move(call.options), call.noWait, call.strict, call.dryRun, std::move(call.backupDir)) {}
  // A kit of run_all's bench, on the bench's open session.
  PyKit(::quillon::KitSession& bench, KitOptions options) : session_(bench, std::move(options)) {}

  KitSession& Session() { return session_; }

  // Opens the kit; what it went on past stays readable as open_result.
  void Open() {
    const StepResult step = Released([&] { return session_.Open(); });
    Check(step);
    opened_ = ResultOf(step);
  }
  const std::optional<ResultValue>& Opened() const { return opened_; }

  std::string Repr() {
    const KitOptions& options = session_.Options();
    std::string text = "<quillon.Kit driver=" + PythonQuoted(options.driver);
    if (options.kit.BySerial()) text += " serial=" + PythonQuoted(options.kit.serial);
    if (options.indexGiven) text += " index=" + std::to_string(options.kit.index);
    if (options.kit.ByUsbPath()) text += " usb_path=" + PythonQuoted(options.kit.usbPath);
    bool open = false;
    {
      py::gil_scoped_release released;
      open = session_.IsOpen();
    }
    return text + (open ? " open>" : ">");
  }

 private:
  KitSession session_;
  std::optional<ResultValue> opened_;
};

template <typename T>
void InModule(py::class_<T>& cls) {
  cls.attr("__module__") = "quillon";
}

template <typename T, typename Base>
void InModule(py::class_<T, Base>& cls) {
  cls.attr("__module__") = "quillon";
}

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

// A docstring with "driver: " and the driver table's names (and the
// default) between before and after. pybind11 keeps the pointer, so the
// text lives as long as the module.
const char* WithDrivers(const char* before, const char* after) {
  static std::vector<std::unique_ptr<const std::string>> texts;
  texts.push_back(std::make_unique<const std::string>(std::string(before) + "driver: " + DriverNameList() +
                                                      " (" + std::string(DefaultDriverName()) +
                                                      " by default on this system)" + after));
  return texts.back()->c_str();
}


// One kit's record of run_all, with what the script's function returned.
struct RecordValue {
  KitRecord record;
  py::object value;
};

py::object OptionalText(const std::string& text) { return text.empty() ? py::object(py::none()) : Text(text); }
py::object OptionalPath(const std::string& path) { return path.empty() ? py::object(py::none()) : FsText(path); }

// A register pair as the JSON report has it: the 7-bit configuration with
// its names, and the trim; None when nothing of it is known.
py::object Registers(const RegisterValues& values) {
  if (!values.config && !values.trim) return py::none();
  py::dict registers;
  std::optional<ConfigRegister> config;
  if (values.config) config = ConfigRegister::Decode(static_cast<std::uint8_t>(*values.config));
  auto name = [&config](auto field) -> py::object {
    if (!config) return py::none();
    return py::str(std::string(NameOf(field(*config))));
  };
  registers["config"] = values.config ? py::object(py::int_(*values.config & 0x7F)) : py::object(py::none());
  registers["counter"] = name([](const ConfigRegister& c) { return c.counter; });
  registers["mode"] = name([](const ConfigRegister& c) { return c.mode; });
  registers["power"] = name([](const ConfigRegister& c) { return c.power; });
  registers["trip"] = name([](const ConfigRegister& c) { return c.trip; });
  registers["trim"] = values.trim ? py::object(py::int_(*values.trim)) : py::object(py::none());
  return registers;
}

// "ValueError: what it said", control characters escaped.
std::string ExceptionText(const py::error_already_set& error) {
  std::string text = "an exception";
  try {
    text = py::str(error.type().attr("__name__"));
    const std::string said = py::str(error.value());
    if (!said.empty()) text += ": " + said;
  } catch (const std::exception&) {
    PyErr_Clear();  // a text that cannot be had: the type says enough
  }
  return PrintableText(text);
}

// What a stop of the whole bench asks for: Ctrl+C as SIGINT (130), a
// handler's SystemExit with its code, any other exception as exit code 1.
StopRequest StopOf(const py::error_already_set& raised) {
  if (raised.matches(PyExc_KeyboardInterrupt)) {
    return {ExitCodeOfSignal(SIGINT), "stopped by SIGINT", true, SIGINT, "SIGINT"};
  }
  int code = kExitLinkFailed;
  if (raised.matches(PyExc_SystemExit)) {
    const py::object exitCode = raised.value().attr("code");
    if (py::isinstance<py::int_>(exitCode) && exitCode.cast<long long>() > 0 && exitCode.cast<long long>() < 256) {
      code = exitCode.cast<int>();
    }
  }
  return {code, "stopped by " + ExceptionText(raised)};
}

// The stop the main thread asks for; the kits' threads ask it between steps.
class BenchStop {
 public:
  StopRequest Check() {
    std::lock_guard lock(mutex_);
    return stop_;
  }
  StopRequest Wait(int milliseconds) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return static_cast<bool>(stop_); });
    return stop_;
  }
  void Ask(StopRequest stop) {
    {
      std::lock_guard lock(mutex_);
      stop_ = std::move(stop);
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  StopRequest stop_;
};

// How often the main thread looks for Ctrl+C while the bench runs.
constexpr auto kSignalSlice = std::chrono::milliseconds(50);

std::vector<RecordValue> RunAll(const py::object& func, const std::optional<std::filesystem::path>& report,
                                const std::string& reportFormat, const std::optional<std::filesystem::path>& backup,
                                const py::object& retry, bool dryRun, std::optional<std::string> driver,
                                const py::object& simKits, const py::object& sim, const py::object& simKit,
                                const py::object& simLatencyUs, bool simNoWait, const UserConfig* defaults) {
  if (PyCallable_Check(func.ptr()) == 0) {
    throw py::type_error("run_all: func is a function that takes the kit, not " + TypeName(func));
  }
  KitArguments arguments;
  arguments.driver = std::move(driver);
  arguments.simKits = OptionNumber("sim_kits", simKits, kSimKitsRange);
  arguments.simLatencyUs = OptionNumber("sim_latency_us", simLatencyUs, kLatencyRange);
  BenchRequest request;
  request.options = OptionsOf(arguments, sim, simKit, defaults);
  if (simNoWait && request.options.driver != "sim") RaiseArgument("sim_no_wait applies to driver='sim' only");
  const std::optional<long long> retries = WholeNumber("retry", retry);
  if (!retries || *retries < 0 || *retries > kMostRetries) {
    RaiseArgument("retry: " + std::string(py::str(retry)) + " is not a whole number from 0 to " +
                  std::to_string(kMostRetries));
  }
  if (reportFormat != "jsonl" && reportFormat != "csv") {
    RaiseArgument("report_format: '" + reportFormat + "' is neither 'jsonl' nor 'csv'");
  }
  request.noWait = simNoWait;
  request.dryRun = dryRun;
  request.retry = static_cast<int>(*retries);
  request.backupDir = PathText(backup).value_or("");
  request.reportPath = PathText(report).value_or("");
  request.reportFormat = reportFormat == "csv" ? ReportFormat::Csv : ReportFormat::JsonLines;
  request.tool = "quillon " QUILLON_VERSION;

  Bench bench;
  {
    py::gil_scoped_release released;
    bench = PrepareBench(request);
  }
  if (bench.failure) {
    Raise(bench.failure.kind == StepFailureKind::SettingsFile ? exceptions.settings : exceptions.unreachable,
          bench.failure.text);
  }
  for (const std::string& earlier : bench.earlierReports) {
    const std::string text = "report: a bench that did not finish left its records in \"" + PrintableText(earlier) +
                             "\"; they stay there until you remove that file";
    if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
  }

  BenchStop stop;
  StopControl control;
  control.check = [&stop] { return stop.Check(); };
  control.wait = [&stop](int milliseconds) { return stop.Wait(milliseconds); };
  std::vector<py::object> values(bench.targets.size());
  // On each kit's thread: the function with the GIL, each step without.
  const BenchWork work = [&func, &values, &request](std::size_t slot, ::quillon::KitSession& session) {
    py::gil_scoped_acquire gil;
    KitRecord& record = session.Record();
    try {
      KitOptions options = request.options;
      options.kit.serial = record.serial;
      auto* kit = new PyKit(session, std::move(options));
      const py::object handle = py::cast(kit, py::return_value_policy::take_ownership);
      try {
        values[slot] = func(handle);
      } catch (const py::error_already_set& error) {
        values[slot] = py::none();
        // A step's failure is on the record already, in the session's words.
        if (record.exitCode == kExitDone) {
          record.failedStep = "script";
          record.exitCode = kExitUsage;
          record.error = ExceptionText(error);
        }
      }
      // The bench closes the session now: the kit object may outlive it.
      py::gil_scoped_release released;
      kit->Session().Detach();
    } catch (const std::exception& error) {
      if (record.exitCode == kExitDone) {
        record.failedStep = "script";
        record.exitCode = kExitUsage;
        record.error = PrintableText(error.what());
      }
    }
  };

  std::vector<KitRecord> records;
  std::string reportError;
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  bool done = false;
  std::optional<py::error_already_set> interruption;
  std::thread runner([&] {
    records = RunBench(request, bench, work, control, reportError);
    {
      std::lock_guard lock(doneMutex);
      done = true;
    }
    doneChanged.notify_all();
  });
  // The main thread waits without the GIL in short slices, and between
  // them lets Python see its signals: Ctrl+C stops every kit before its
  // next step, and is raised once all are closed.
  for (;;) {
    bool finished = false;
    {
      py::gil_scoped_release released;
      std::unique_lock lock(doneMutex);
      finished = doneChanged.wait_for(lock, kSignalSlice, [&done] { return done; });
    }
    if (finished) break;
    if (!interruption && PyErr_CheckSignals() != 0) {
      interruption.emplace();
      stop.Ask(StopOf(*interruption));
    }
  }
  {
    py::gil_scoped_release released;
    runner.join();
  }

  std::vector<RecordValue> result;
  for (std::size_t slot = 0; slot < records.size(); ++slot) {
    result.push_back({records[slot], values[slot] ? values[slot] : py::object(py::none())});
  }
  if (interruption) {
    interruption->restore();
    throw py::error_already_set();
  }
  if (!reportError.empty()) {
    py::object error = exceptions.settings(Text(reportError));
    error.attr("messages") = py::list();
    error.attr("records") = py::cast(result);
    PyErr_SetObject(exceptions.settings.ptr(), error.ptr());
    throw py::error_already_set();
  }
  return result;
}

void DefineBench(py::module_& m) {
  py::class_<RecordValue> record(m, "KitRecord",
                                 "One kit of run_all: what quillonctl --all --report records for it, and what the "
                                 "function returned.");
  auto text = [](std::string KitRecord::*field) {
    return [field](const RecordValue& r) { return OptionalText(r.record.*field); };
  };
  record.def_property_readonly("index", [](const RecordValue& r) { return r.record.index; },
                               "The kit's index in the driver's list.")
      .def_property_readonly("serial", [](const RecordValue& r) { return Text(r.record.serial); },
                             "Its USB serial number.")
      .def_property_readonly("usb_path", text(&KitRecord::usbPath), "Where it is plugged in, or None.")
      .def_property_readonly("ok", [](const RecordValue& r) { return r.record.exitCode == kExitDone; },
                             "True when every step went well.")
      .def_property_readonly("failure", text(&KitRecord::failedStep),
                             "The step that failed ('open', 'program', ..., 'script' for an exception of the "
                             "function), or None.")
      .def_property_readonly("error", text(&KitRecord::error), "What went wrong, or None.")
      .def_property_readonly("part", text(&KitRecord::part), "'ZT7410' or 'ZT7410C'; None when never read.")
      .def_property_readonly("before", [](const RecordValue& r) { return Registers(r.record.before); },
                             "What the chip held before the function: a dict of config (bits 0-6), counter, mode, "
                             "power, trip and trim; None when unknown.")
      .def_property_readonly("programmed", [](const RecordValue& r) { return Registers(r.record.programmed); },
                             "What the steps wrote (as before), or None.")
      .def_property_readonly("read_back", [](const RecordValue& r) { return Registers(r.record.readBack); },
                             "What was read back after writing (as before), or None.")
      .def_property_readonly("now", [](const RecordValue& r) { return Registers(r.record.now); },
                             "What the chip holds at the end, as far as the steps know (as before), or None.")
      .def_property_readonly("verified", [](const RecordValue& r) { return r.record.verified; },
                             "Whether what was programmed read back alike; None when nothing was programmed.")
      .def_property_readonly("attempts", [](const RecordValue& r) { return r.record.attempts; },
                             "How often the function ran on the kit (retry).")
      .def_property_readonly("seconds", [](const RecordValue& r) { return r.record.seconds; },
                             "From the open to the close.")
      .def_property_readonly("time", text(&KitRecord::time), "When the kit began, UTC: '2026-12-17T14:30:12Z'.")
      .def_property_readonly("version", text(&KitRecord::version), "What wrote the record: 'quillon 1.0.0'.")
      .def_property_readonly("settings_file", [](const RecordValue& r) { return OptionalPath(r.record.settingsFile); },
                             "The settings file a step programmed from, or None.")
      .def_property_readonly("backup", [](const RecordValue& r) { return OptionalPath(r.record.backup); },
                             "The backup made before the first write, or None.")
      .def_property_readonly("dry_run", [](const RecordValue& r) { return r.record.dryRun; },
                             "True when nothing was written (dry_run=True).")
      .def_property_readonly("exit_code", [](const RecordValue& r) { return r.record.exitCode; },
                             "quillonctl's exit code for this kit alone (0 when ok).")
      .def_property_readonly("value", [](const RecordValue& r) { return r.value; },
                             "What the function returned (None when it raised).")
      .def("__repr__", [](const RecordValue& r) {
        std::string text = "<quillon.KitRecord serial=" + PythonQuoted(r.record.serial);
        if (r.record.exitCode == kExitDone) return text + " ok>";
        return text + " failure=" + PythonQuoted(r.record.failedStep) + " exit_code=" +
               std::to_string(r.record.exitCode) + ">";
      });
  InModule(record);

  m.def("run_all", &RunAll, py::arg("func"), py::kw_only(), py::arg("report") = py::none(),
        py::arg("report_format") = "jsonl", py::arg("backup") = py::none(), py::arg("retry") = 0,
        py::arg("dry_run") = false, py::arg("driver") = py::none(), py::arg("sim_kits") = 0,
        py::arg("sim") = py::none(), py::arg("sim_kit") = py::none(), py::arg("sim_latency_us") = 0,
        py::arg("sim_no_wait") = false, py::arg("defaults") = py::none(),
        R"doc(Runs func(kit) on every kit the driver lists, all at once (one thread per kit), as
quillonctl --all runs its steps; returns one KitRecord per kit, in the listing's order.

Each kit is opened (and its settings read) before func gets it and closed (supply
off) after func returns; kit.close() does nothing. A step that fails raises in
func as on a Kit, and the record says so in quillonctl's words; any other
exception of func fails that kit alone ('script', "ValueError: ..."). The
other kits go on.
report: write the records to this file as quillonctl --all --report does
    (JSON Lines; report_format='csv' for CSV), checked before any kit is opened.
backup: a folder: each kit's settings saved there before its first write.
retry: a kit that could not be reached runs again, this many times at most (0-10).
dry_run: program and trim return what they would write and write nothing.
Ctrl+C stops every kit before its next step, closes them, and raises
KeyboardInterrupt. The other arguments choose the driver and set up the
simulated bench, as for Kit().)doc");
}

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
  WithKitArguments([&](auto... arguments) {
    kit.def(py::init([](std::optional<std::string> driver, std::optional<std::string> serial, const py::object& index,
                        std::optional<std::string> usbPath, const std::optional<std::filesystem::path>& trace,
                        const py::object& simKits, const py::object& sim, const py::object& simKit,
                        const py::object& simLatencyUs, bool simNoWait, bool strict, bool dryRun,
                        const std::optional<std::filesystem::path>& backup, const UserConfig* defaults) {
              KitCall call = KitCallOf(std::move(driver), std::move(serial), index, std::move(usbPath), trace, simKits,
                                       sim, simKit, simLatencyUs, simNoWait, strict, dryRun, backup, defaults);
              return std::make_unique<PyKit>(std::move(call));
            }),
            arguments...);
  });
  kit.def(
         "open",
         [](PyKit& self) {
           self.Open();
           return *self.Opened();
         },
         "Opens the kit and starts the link; the with statement calls it.")
      .def(
          "close",
          [](PyKit& self) {
            const StepResult step = Released([&] { return self.Session().Close(); });
            Check(step);
            return ResultOf(step);
          },
          "Switches the supply off and shuts the link down; the with statement calls it. Again: nothing.")
      .def("__enter__",
           [](py::object self) {
             self.cast<PyKit&>().Open();
             return self;
           })
      .def("__exit__",
           [](PyKit& self, const py::object& type, const py::object&, const py::object&) {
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
            FieldChoice fields;
            fields.counter = Field("counter", counter, ParseCounter, CounterNames());
            fields.mode = Field("mode", mode, ParseOpMode, OpModeNames());
            fields.power = Field("power", power, ParsePowerMode, PowerModeNames());
            fields.trip = Field("trip", trip, ParseTripLevels, TripLevelNames());
            if (!counter && !mode && !power && !trip) {
              RaiseArgument("program: give at least one of counter, mode, power, trip");
            }
            const StepResult step = Released([&] { return self.Session().Program(fields); });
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
            const int value = TrimArgument("trim_program: value", "trim_program:", argument);
            const StepResult step = Released([&] { return self.Session().TrimProgram(value); });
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
            const bool on = SupplyOn(argument);
            const StepResult step = Released([&] { return self.Session().Power(on); });
            Check(step);
            return ResultOf(step);
          },
          py::arg("on"), "Switches the chip's supply on (True or 1) or off (False or 0).")
      .def(
          "reset",
          [](PyKit& self, const py::object& argument) {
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
            static_cast<ResultValue&>(value) = ResultOf(step);
            value.path = text;
            value.config = ConfigOf(step);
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
            if (step.trimProgrammed && step.trim) {
              Check(step, py::cast(TrimOf(step)), py::cast(step.trimProgrammed));
            } else if (step.config) {
              Check(step, py::cast(ConfigOf(step)), py::cast(step.programmed));
            }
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
            if (!trim.is_none()) verify.trim = TrimArgument("verify: trim", "verify: trim", trim);
            if (!verify.AnyFieldGiven() && !verify.trim) {
              RaiseArgument("verify: give at least one of counter, mode, power, trip, trim");
            }
            const StepResult step = Released([&] { return self.Session().Verify(verify); });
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
            py::gil_scoped_release released;
            return self.Session().DryRun();
          },
          "True when nothing is written (dry_run=True, or run_all's dry run).")
      .def_property_readonly(
          "backup_path",
          [](PyKit& self) {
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
            return self.Session().SimState();
          },
          "The simulated kit as it is now (also after close); None for the other drivers or before open.")
      .def("__repr__", &PyKit::Repr);
  InModule(kit);
  DefineBench(m);
}

}  // namespace quillon::python

PYBIND11_MODULE(_quillon, m) { quillon::python::DefineModule(m); }
