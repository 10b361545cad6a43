// quillon.run_all and quillon.KitRecord: the bench of python/run_all.h
// bound to Python, with Ctrl+C and the script's own exceptions.

#include "python/bench_binding.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/printable_text.h"
#include "python/kit_call.h"
#include "python/kit_object.h"
#include "python/python_text.h"
#include "python/run_all.h"
#include "python/user_defaults.h"
#include "session/exit_codes.h"
#include "session/report.h"

namespace quillon::python {
namespace {

// One kit's record of run_all, with what the script's function returned.
struct RecordValue {
  KitRecord record;
  // Copying or dropping a RecordValue changes this object's reference count, so both need the GIL.
  py::object value;
};

// The record writes an unknown text as an empty string; a script gets None for it, so it can test
// with 'is None' instead of comparing with an empty str.
py::object OptionalText(const std::string& text) { return text.empty() ? py::object(py::none()) : Text(text); }
py::object OptionalPath(const std::string& path) { return path.empty() ? py::object(py::none()) : FsText(path); }

// A register pair as the JSON report has it: the 7-bit configuration with
// its names, and the trim; None when nothing of it is known.
py::object Registers(const RegisterValues& values) {
  // One known half is enough for the whole dict: with a trim of 17 and no configuration, the
  // script still finds all six keys, with 17 under trim. Only a pair with both halves empty
  // becomes None.
  if (!values.config && !values.trim) return py::none();
  const DecodedConfig decoded = DecodedOf(values.config);
  auto name = [](const std::string& text) -> py::object { return text.empty() ? py::object(py::none()) : py::str(text); };
  auto number = [](const std::optional<int>& value) -> py::object {
    return value ? py::object(py::int_(*value)) : py::object(py::none());
  };
  py::dict registers;
  registers["config"] = number(decoded.config);
  registers["counter"] = name(decoded.counter);
  registers["mode"] = name(decoded.mode);
  registers["power"] = name(decoded.power);
  registers["trip"] = name(decoded.trip);
  registers["trim"] = number(values.trim);
  return registers;
}

// "ValueError: what it said", control characters escaped.
std::string ExceptionText(const py::error_already_set& error) {
  // The text grows in steps, so a failure on the way leaves what was reached: 'an exception' when
  // the type's name cannot be read, just 'ValueError' when the value's own __str__ raises, and
  // 'ValueError: bad trim' when both work.
  std::string text = "an exception";
  try {
    text = py::str(error.type().attr("__name__"));
    const std::string said = py::str(error.value());
    if (!said.empty()) text += ": " + said;
  } catch (const std::exception&) {
    PyErr_Clear();  // a text that cannot be had: the type says enough
  }
  return Outside(text);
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
    // Exit codes from 1 to 255 are taken over: SystemExit(3) stops the bench with 3.
    // SystemExit(0), SystemExit(256) and a code that is None or a text keep kExitLinkFailed, so a
    // stop does not pass for success.
    if (py::isinstance<py::int_>(exitCode) && exitCode.cast<long long>() > 0 && exitCode.cast<long long>() < 256) {
      code = exitCode.cast<int>();
    }
  }
  return {code, "stopped by " + ExceptionText(raised)};
}

// The stop the main thread asks for; the kits' threads ask it between
// steps. A loop's end (until) is the loop's alone: its kits finish.
class BenchStop {
 public:
  StopRequest Check() {
    std::lock_guard lock(mutex_);
    return stop_;
  }
  StopRequest Wait(int milliseconds) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before the first sleep, so a stop asked for earlier returns at once,
    // and a wakeup without a stop goes on waiting. On a timeout the returned request is still
    // empty and tests false.
    changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return static_cast<bool>(stop_); });
    return stop_;
  }
  // The loop's wait between listings: a stop, or its end (a request only
  // the loop sees, which ends on any).
  StopRequest WaitLoop(int milliseconds) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stop_ || loopEnds_; });
    // A real stop goes before the loop's end when both are set, and a timeout gives the empty
    // stop_. The request built below is never stored in stop_, so Check and Wait do not see it and
    // the kits under way run to their end.
    if (stop_ || !loopEnds_) return stop_;
    return {kExitLinkFailed, "until: the loop's end came"};
  }
  void Ask(StopRequest stop) {
    {
      std::lock_guard lock(mutex_);
      stop_ = std::move(stop);
    }
    changed_.notify_all();
  }
  void EndLoop() {
    {
      std::lock_guard lock(mutex_);
      loopEnds_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  StopRequest stop_;
  bool loopEnds_ = false;
};

// How often the main thread looks for Ctrl+C while the bench runs.
constexpr auto kSignalSlice = std::chrono::milliseconds(50);

// until: none, a number of kits above 0 (WatchPlan.most), or an event the
// loop ends on (anything with is_set, as threading.Event).
struct Until {
  // 0 means that no limit was given; UntilOf refuses a 0 from the script, so the two cannot be
  // confused.
  std::size_t most = 0;
  py::object event;
};

Until UntilOf(const py::object& until, bool watch) {
  Until result;
  if (until.is_none()) return result;
  if (!watch) {
    RaiseArgument("until ends a production loop: add watch=True, or leave until out to run the kits there once");
  }
  // Asked before the number, since an event has no __index__ and would be refused below. An int
  // subclass that happens to have is_set still counts as a number.
  if (py::hasattr(until, "is_set") && !py::isinstance<py::int_>(until)) {
    result.event = until;
    return result;
  }
  // bool is an int in Python and has __index__, so without this test until=True would quietly mean
  // one kit.
  if (py::isinstance<py::bool_>(until) || !py::hasattr(until, "__index__")) {
    throw py::type_error("until: a number of kits or a threading.Event, not " + TypeName(until));
  }
  const std::optional<long long> most = WholeNumber("until", until, "a number of kits or a threading.Event");
  if (!most) RaiseArgument("until: " + std::string(py::str(until)) + " kits are more than a loop can count");
  if (*most < 1) {
    RaiseArgument("until: " + std::to_string(*most) +
                  " kits would end the loop before it starts; give a number of kits from 1 on, or a "
                  "threading.Event");
  }
  result.most = static_cast<std::size_t>(*most);
  return result;
}

// Three kinds of thread work here. The calling thread checks the arguments, then waits and runs
// on_record, signal handlers and the until event; runner drives RunBench; the kits' threads call
// func through hooks.work. Python code runs only under the GIL, so the calling thread lets go of
// it while it waits, or no kit could get into func. Exceptions that stop the bench are kept in
// raised and thrown after runner has been joined.
std::vector<RecordValue> RunAll(const py::object& func, bool watch, const py::object& until,
                                const py::object& onRecord, const std::optional<std::filesystem::path>& report,
                                const std::string& reportFormat, const std::optional<std::filesystem::path>& backup,
                                const py::object& retry, bool dryRun, std::optional<std::string> driver,
                                const py::object& simKits, const py::object& sim, const py::object& simKit,
                                const py::object& simLatencyUs, bool simNoWait, const UserConfig* defaults) {
  if (PyCallable_Check(func.ptr()) == 0) {
    throw py::type_error("run_all: func is a function that takes the kit, not " + TypeName(func));
  }
  if (!onRecord.is_none() && PyCallable_Check(onRecord.ptr()) == 0) {
    throw py::type_error("run_all: on_record is a function that takes a KitRecord, not " + TypeName(onRecord));
  }
  const Until end = UntilOf(until, watch);
  KitArguments arguments;
  arguments.driver = std::move(driver);
  arguments.simKits = OptionNumber("sim_kits", simKits, kSimKitsRange);
  arguments.simLatencyUs = OptionNumber("sim_latency_us", simLatencyUs, kLatencyRange);
  BenchRequest request;
  request.options = OptionsOf(arguments, sim, simKit, defaults);
  // OptionsOf has settled the driver by now, so the test reads the resulting options and not the
  // driver argument, which has been moved from.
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
  request.watch = watch;
  request.most = end.most;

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
    const std::string text = "report: a bench that did not finish left its records in \"" + Outside(earlier) +
                             "\"; they stay there until you remove that file";
    // PyErr_WarnEx returns non-zero when the script's warning filter turns the warning into an
    // exception. Throwing is still simple here, as runner has not been started yet.
    if (PyErr_WarnEx(PyExc_UserWarning, ShownText(text).c_str(), 1) != 0) throw py::error_already_set();
  }

  // From here on the locals are shared by reference with the hooks, the control and runner, so
  // they have to live until runner.join() below.
  BenchStop stop;
  StopControl control;
  control.check = [&stop] { return stop.Check(); };
  control.wait = [&stop](int milliseconds) { return stop.Wait(milliseconds); };
  // What func returned on each kit, by slot; touched only with the GIL held.
  std::map<std::size_t, py::object> values;
  auto valueOf = [&values](std::size_t slot) {
    // Call it with the GIL held, as it copies a Python reference. A slot without an entry, such as
    // that of a kit func never ran on, gives None.
    const auto found = values.find(slot);
    return found != values.end() && found->second ? found->second : py::object(py::none());
  };
  // The records finished and not yet handed to on_record, by the kits' threads.
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  std::deque<std::pair<std::size_t, KitRecord>> finished;
  bool done = false;
  BenchHooks hooks;
  // On each kit's thread: the function with the GIL, each step without.
  hooks.work = [&func, &values, &request](std::size_t slot, ::quillon::KitSession& session) {
    py::gil_scoped_acquire gil;
    KitRecord& record = session.Record();
    try {
      KitOptions options = request.options;
      options.kit.serial = record.serial;
      auto* kit = new PyKit(session, std::move(options));
      // Python owns the PyKit from here, while handle keeps the raw pointer valid until Detach
      // below even when func keeps no reference.
      const py::object handle = py::cast(kit, py::return_value_policy::take_ownership);
      try {
        values[slot] = func(handle);
      } catch (const py::error_already_set& error) {
        // Drops the value a former run in this slot may have left, so a failed kit does not show
        // an old result.
        values[slot] = py::none();
        // A step's failure is on the record already, in the session's words.
        if (record.exitCode == kExitDone) {
          // Reached just when no step has failed, so the cause is the script's own code. If func
          // turns a step's failure into another exception, the record keeps the step's account.
          record.failedStep = "script";
          record.exitCode = kExitUsage;
          record.error = ExceptionText(error);
        }
      }
      // The bench closes the session now: the kit object may outlive it.
      py::gil_scoped_release released;
      // released is destroyed before handle, so the GIL is back when handle gives up its
      // reference, which may destroy the PyKit.
      kit->Session().Detach();
    } catch (const std::exception& error) {
      if (record.exitCode == kExitDone) {
        record.failedStep = "script";
        record.exitCode = kExitUsage;
        record.error = Outside(error.what());
      }
    }
  };
  if (!onRecord.is_none()) {
    hooks.done = [&](std::size_t slot, const KitRecord& record) {
      {
        // Touches no Python object: the record is copied with its slot number, and the main thread
        // looks up func's value later under the GIL.
        std::lock_guard lock(doneMutex);
        finished.emplace_back(slot, record);
      }
      doneChanged.notify_all();
    };
  }
  hooks.loopWait = [&stop](int milliseconds) { return stop.WaitLoop(milliseconds); };

  std::vector<KitRecord> records;
  std::string reportError;
  // The first exception of Ctrl+C, on_record or until: it stops every kit
  // and is raised once all are closed.
  std::optional<py::error_already_set> raised;
  auto stopBy = [&stop, &raised](const py::error_already_set& error) {
    raised.emplace(error);
    stop.Ask(StopOf(*raised));
  };
  std::thread runner([&] {
    records = RunBench(request, bench, hooks, control, reportError);
    {
      std::lock_guard lock(doneMutex);
      done = true;
    }
    doneChanged.notify_all();
  });
  // The main thread waits without the GIL in short slices. Between them it
  // hands each finished record to on_record, one at a time, and lets Python
  // see its signals and the loop's event.
  bool loopEnds = false;
  for (;;) {
    bool over = false;
    std::deque<std::pair<std::size_t, KitRecord>> arrived;
    {
      py::gil_scoped_release released;
      // The lock is declared after released and so goes first: the main thread never waits for the
      // GIL while it holds doneMutex, which the kits' threads need to hand over their records.
      std::unique_lock lock(doneMutex);
      doneChanged.wait_for(lock, kSignalSlice, [&] { return done || !finished.empty(); });
      // Taking the records and done under one lock means that a pass that sees done also holds the
      // records queued before it, so leaving the loop after that pass drops none of them.
      arrived.swap(finished);
      over = done;
    }
    for (auto& [slot, record] : arrived) {
      // After the first exception on_record is not called again, though kits that were under way
      // may still finish their records.
      if (raised) break;
      try {
        onRecord(RecordValue{std::move(record), valueOf(slot)});
      } catch (const py::error_already_set& error) {
        stopBy(error);
      }
    }
    if (over) break;
    // Python runs signal handlers only on its main thread and only when the interpreter gets to
    // check for them, so this call, made after each wait of at most 50 ms, is what turns Ctrl+C
    // into an exception here. Once one exception is held, no further one is taken, and the first
    // is the one raised.
    if (!raised && PyErr_CheckSignals() != 0) stopBy(py::error_already_set());
    if (!raised && end.event && !loopEnds) {
      try {
        const py::object set = end.event.attr("is_set")();
        const int truth = PyObject_IsTrue(set.ptr());
        if (truth < 0) throw py::error_already_set();
        loopEnds = truth == 1;
      } catch (const py::error_already_set& error) {
        stopBy(error);
      }
      // Told once, since loopEnds keeps the event from being polled again; clearing the event
      // later has no effect.
      if (loopEnds) stop.EndLoop();
    }
  }
  {
    py::gil_scoped_release released;
    // done is set already, so this waits for little more than the thread's end. Only after it may
    // records and reportError be read here, as runner writes them without a lock.
    runner.join();
  }

  std::vector<RecordValue> result;
  for (std::size_t slot = 0; slot < records.size(); ++slot) result.push_back({records[slot], valueOf(slot)});
  if (raised) {
    // Goes before a report error: the script sees the exception that stopped the bench, with its
    // own traceback, and gets no records.
    raised->restore();
    throw py::error_already_set();
  }
  if (!reportError.empty()) {
    // The kits have run even though the report failed, so the records travel on the exception and
    // their results are not lost. messages is an empty list because Raise and Check set that
    // attribute on their exceptions too, and a handler can read it alike.
    py::object error = exceptions.settings(Text(reportError));
    error.attr("messages") = py::list();
    error.attr("records") = py::cast(result);
    PyErr_SetObject(exceptions.settings.ptr(), error.ptr());
    throw py::error_already_set();
  }
  return result;
}

}  // namespace

void DefineBench(py::module_& m) {
  py::class_<RecordValue> record(m, "KitRecord",
                                 "One kit of run_all: what quillonctl --all --report records for it, and what the "
                                 "function returned.");
  // Makes a getter from a pointer to a text field of KitRecord, with None for an empty text. The
  // field is captured by value, as the getter outlives this call.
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
      .def_property_readonly("error", [](const RecordValue& r) { return OptionalText(ShownText(r.record.error)); },
                             "What went wrong, or None.")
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
        // A kit that went well ends in ' ok>'; one whose script raised shows failure= with
        // 'script' quoted and exit_code= with the number, so a printed list tells the failed kits
        // apart.
        std::string text = "<quillon.KitRecord serial=" + PythonQuoted(r.record.serial);
        if (r.record.exitCode == kExitDone) return text + " ok>";
        return text + " failure=" + PythonQuoted(r.record.failedStep) + " exit_code=" +
               std::to_string(r.record.exitCode) + ">";
      });
  InModule(record);

  // What follows func can be given by name only, as kw_only stands behind it. The numbers for
  // retry, sim_kits and sim_latency_us are taken as Python objects, so that a bad one is refused
  // in RunAll's words and not by pybind11's argument matching; defaults=None arrives as a null
  // pointer.
  m.def("run_all", &RunAll, py::arg("func"), py::kw_only(), py::arg("watch") = false,
        py::arg("until") = py::none(), py::arg("on_record") = py::none(), py::arg("report") = py::none(),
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
watch: a production loop, as quillonctl --all --watch: the kits there first,
    then each kit once each time it is plugged in (known by its USB path);
    the records of every kit that ran, in the order they came. The report
    is a log then: each record appended whole as its kit finishes.
until: with watch, the loop's end: a number of kits (it ends once that many
    have been plugged in and finished), or a threading.Event (it takes no
    more kits once the event is set; those under way finish). Without it the
    loop runs until Ctrl+C.
on_record: called with each KitRecord as its kit finishes, one at a time, on
    the thread that called run_all. An exception of it stops every kit
    before its next step and is raised once all are closed.
Ctrl+C stops every kit before its next step, closes them, and raises
KeyboardInterrupt. The other arguments choose the driver and set up the
simulated bench, as for Kit().)doc");
}

}  // namespace quillon::python
