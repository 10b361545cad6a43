/*
 * Turns the outcome of C++ steps into what Python sees: texts become str objects, and a failed
 * step becomes an instance of one of the module's exception classes. The classes are shared
 * through exceptions, which has to be filled before anything here raises. Check picks the class by
 * the failure's kind and hangs the notices on the exception as messages; Compared builds on it for
 * a verify. Callers need the GIL wherever Python objects are made.
 */
#include "python/binding.h"

#include <memory>
#include <vector>

#include "link/printable_text.h"
#include "options/driver_table.h"

namespace quillon::python {

Exceptions exceptions;

py::handle NewException(py::module_& m, const char* name, const char* doc, py::handle bases) {
  const std::string full = std::string("quillon.") + name;
  PyObject* type = PyErr_NewExceptionWithDoc(full.c_str(), doc, bases.ptr(), nullptr);
  if (type == nullptr) throw py::error_already_set();
  // add_object takes a reference of its own, and the one PyErr_NewExceptionWithDoc returned is
  // never dropped, so the bare handle given back stays valid even if a script deletes the name
  // from the module.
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

py::str Text(const std::string& text) {
  PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "backslashreplace");
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

py::str FsText(const std::string& path) {
  PyObject* decoded = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

[[noreturn]] void Raise(py::handle type, const std::string& text, const Notices& notices) {
  py::object error = type(Text(ShownText(text)));
  error.attr("messages") = py::cast(MessagesOf(notices));
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

[[noreturn]] void RaiseArgument(const std::string& text) { Raise(exceptions.argument, text); }

void Check(const StepResult& step, const py::object& readBack, const py::object& programmed,
           const py::object& comparison) {
  if (!step.Failed()) return;
  const py::handle type = ExceptionFor(step.failure.kind);
  py::object error = type(Text(ShownText(step.failure.text)));
  error.attr("messages") = py::cast(MessagesOf(step.notices));
  // Just the verify class gets these three; for another failure the arguments are ignored, and one
  // the caller left out is None.
  if (type.is(exceptions.verify)) {
    error.attr("programmed") = programmed;
    error.attr("read_back") = readBack;
    error.attr("comparison") = comparison;
  }
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

ComparisonValue Compared(const StepResult& step) {
  if (step.failure.kind == StepFailureKind::Differs) {
    ConfigValue held = ConfigOf(step);
    // The notices go on the exception as messages, so the held configuration does not carry them a
    // second time.
    held.messages.clear();
    Check(step, py::cast(held), py::none(), py::cast(ComparisonOf(step)));
  }
  Check(step);
  return ComparisonOf(step);
}

const char* WithDrivers(const char* before, const char* after) {
  static std::vector<std::unique_ptr<const std::string>> texts;
  // Each text sits behind its own pointer, so its characters stay in place when the vector grows,
  // and a pointer given out earlier stays valid.
  texts.push_back(std::make_unique<const std::string>(std::string(before) + "driver: " + DriverNameList() +
                                                      " (" + std::string(DefaultDriverName()) +
                                                      " by default on this system)" + after));
  return texts.back()->c_str();
}

}  // namespace quillon::python
