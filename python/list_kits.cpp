#include "python/list_kits.h"

#include "link/clock.h"
#include "options/make_driver.h"

namespace quillon::python {

Listing ListKits(const KitOptions& options) {
  ManualClock clock;
  MadeDriver made = MakeDriver(options, clock);
  if (!made.driver) return {{}, made.error};
  Listing listing{made.driver->ListKits(), {}};
  if (!listing.list.available) listing.error = listing.list.error;
  return listing;
}

}  // namespace quillon::python
