#include "options/driver_table.h"

#include <array>
#include <utility>
#include <vector>

#include "link/d2xx_library_driver.h"
#include "link/libftdi_driver.h"
#include "options/choice_list.h"
#include "sim/sim_kit.h"

namespace quillon {
namespace {

MadeDriver Made(std::unique_ptr<Driver> driver) {
  MadeDriver made;
  made.driver = std::move(driver);
  return made;
}

MadeDriver Failed(std::string error) {
  MadeDriver made;
  made.error = std::move(error);
  return made;
}

// The row of a driver that needs no settings: &Plain<MakeItsDriver>, its
// maker declared above the table when it lives in the driver's own file.
template <std::unique_ptr<Driver> (*make)()>
MadeDriver Plain(const DriverSettings&) {
  return Made(make());
}

MadeDriver MakeD2xx(const DriverSettings&) {
  // The platform's library name, found by the loader's normal search
  // (LD_LIBRARY_PATH on Linux).
  return Made(std::make_unique<D2xxLibraryDriver>());
}

MadeDriver MakeLibftdi(const DriverSettings&) {
  if (auto driver = MakeLibftdiDriver()) return Made(std::move(driver));
  return Failed("this build has no libftdi driver; use --driver d2xx or --driver sim");
}

MadeDriver MakeSim(const DriverSettings& settings) {
  auto kit = std::make_unique<SimKit>(settings.simBench, settings.clock);
  SimKit* sim = kit.get();
  MadeDriver made = Made(std::move(kit));
  made.sim = sim;
  return made;
}

// One row a line, as cmake/driver_pages.cmake reads them for the manual
// page and the completion: DriverRow{"name", "description", &Make},
constexpr std::array kDriverRows = {
    DriverRow{"d2xx", "FTDI's D2XX library (libftd2xx.so / Ftd2xx.dll)", &MakeD2xx},
    DriverRow{"libftdi", "the open libftdi1 driver", &MakeLibftdi},
    DriverRow{"sim", "a simulated kit, no board needed", &MakeSim},
};

}  // namespace

std::span<const DriverRow> DriverTable() { return kDriverRows; }

const DriverRow* FindDriver(std::string_view name) {
  for (const DriverRow& row : kDriverRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::string_view DefaultDriverName() {
#if defined(_WIN32)
  return "d2xx";
#else
  return "libftdi";
#endif
}

std::string DriverNameList() {
  std::vector<std::string_view> names;
  for (const DriverRow& row : kDriverRows) names.push_back(row.name);
  return ChoiceList(names);
}

}  // namespace quillon
