#include "python/user_defaults.h"

namespace quillon::python {

void ApplyDefaults(const UserConfig& defaults, KitArguments& arguments) {
  if (!arguments.driver && defaults.driver) arguments.driver = defaults.driver->value;
  if (!arguments.serial) return;
  if (const ConfigAlias* alias = defaults.FindAlias(*arguments.serial)) arguments.serial = alias->serial;
}

}  // namespace quillon::python
