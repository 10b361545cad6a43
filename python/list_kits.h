#pragma once
// The kits a driver can reach, for quillon.list_kits: the driver the
// options make, asked for its list (never waiting: a manual clock).

#include <string>

#include "link/kit_list.h"
#include "options/kit_options.h"

namespace quillon::python {

struct Listing {
  KitList list;
  std::string error;  // the driver could not be made, or cannot list
};

Listing ListKits(const KitOptions& options);

}  // namespace quillon::python
