#pragma once
// quillonctl's configuration file (options/user_config.h) for a script that
// asks for it: its driver where the script names none, its aliases for
// serial numbers. The module never reads the file by itself.

#include "options/user_config.h"
#include "python/kit_arguments.h"

namespace quillon::python {

void ApplyDefaults(const UserConfig& defaults, KitArguments& arguments);

}  // namespace quillon::python
