#pragma once
// quillon.Kit: a session with one kit (python/kit_session.h) and what the
// script asked for, bound to Python; also a kit of run_all's bench.

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "options/kit_options.h"
#include "python/binding.h"
#include "python/kit_session.h"
#include "python/python_text.h"
#include "python/values.h"
#include "session/kit_session.h"

namespace quillon::python {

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

// The class quillon.Kit in the module.
void DefineKit(py::module_& m);

}  // namespace quillon::python
