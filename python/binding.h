#pragma once
// What every part of the quillon module's binding shares: the exception
// classes, texts for Python, a step's failure raised as its exception, a
// step run with the GIL released.

#include <pybind11/pybind11.h>

#include <string>

#include "chip/kit_steps.h"
#include "python/values.h"

namespace py = pybind11;

namespace quillon::python {

// The exception classes, made once with the module and kept for its life.
struct Exceptions {
  py::handle error, unreachable, linkLost, argument, settings, verify, noTrim;
};
extern Exceptions exceptions;

py::handle NewException(py::module_& m, const char* name, const char* doc, py::handle bases);
py::handle ExceptionFor(StepFailureKind kind);

// A text for Python. The module's texts show outside bytes escaped
// (link/printable_text.h); a stray byte that is no UTF-8 still becomes
// \xNN, never a UnicodeDecodeError in place of the error meant.
py::str Text(const std::string& text);
// A path as Python gives one back: the file system's bytes, as os.fsdecode
// makes a str of them.
py::str FsText(const std::string& path);

[[noreturn]] void Raise(py::handle type, const std::string& text, const Notices& notices = {});
[[noreturn]] void RaiseArgument(const std::string& text);

// Raises the step's failure, if it has one; a VerifyError carries what was
// written and what was read back, and a verify's what it compared.
void Check(const StepResult& step, const py::object& readBack = py::none(), const py::object& programmed = py::none(),
           const py::object& comparison = py::none());
// A verify's comparison; when the chip differs, a VerifyError with the
// comparison and what the chip holds.
ComparisonValue Compared(const StepResult& step);

// Runs a step with the GIL released.
template <typename Step>
StepResult Released(Step&& step) {
  py::gil_scoped_release released;
  return step();
}

template <typename T>
void InModule(py::class_<T>& cls) {
  cls.attr("__module__") = "quillon";
}

template <typename T, typename Base>
void InModule(py::class_<T, Base>& cls) {
  cls.attr("__module__") = "quillon";
}

// A docstring with "driver: " and the driver table's names (and the
// default) between before and after. pybind11 keeps the pointer, so the
// text lives as long as the module.
const char* WithDrivers(const char* before, const char* after);

}  // namespace quillon::python
