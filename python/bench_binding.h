#pragma once
// quillon.run_all and quillon.KitRecord in the module.

#include "python/binding.h"

namespace quillon::python {

void DefineBench(py::module_& m);

}  // namespace quillon::python
