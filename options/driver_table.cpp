#include "options/driver_table.h"

#include <array>
#include <utility>

#include "link/d2xx_library_driver.h"
#include "link/libftdi_driver.h"
#include "link/trace_driver.h"
#include "sim/sim_kit.h"

namespace quillon {
namespace {

MadeDriver Made(std::unique_ptr<Driver> driver) { return MadeDriver{std::move(driver), {}}; }
MadeDriver Failed(std::string error) { return MadeDriver{nullptr, std::move(error)}; }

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
  SimBench bench = settings.simBench;
  if (bench.kits.empty()) {
    SimKitOptions options;
    options.internalCap = settings.simPart == ChipPart::ZT7410C;
    bench.kits.push_back(options);
  }
  return Made(std::make_unique<SimKit>(std::move(bench), settings.clock));
}

constexpr std::array kRows = {
    DriverRow{"d2xx", "FTDI's D2XX library (libftd2xx.so / Ftd2xx.dll)", &MakeD2xx},
    DriverRow{"libftdi", "the open libftdi1 driver", &MakeLibftdi},
    DriverRow{"sim", "a simulated kit, no board needed", &MakeSim},
};

}  // namespace

std::span<const DriverRow> DriverTable() { return kRows; }

const DriverRow* FindDriver(std::string_view name) {
  for (const DriverRow& row : kRows) {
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
  std::string list;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (i > 0) list += i + 1 == kRows.size() ? " or " : ", ";
    list += kRows[i].name;
  }
  return list;
}

MadeDriver MakeDriver(std::string_view name, const DriverSettings& settings, const std::string& tracePath) {
  const DriverRow* row = FindDriver(name);
  if (row == nullptr) return Failed("unknown driver '" + std::string(name) + "' (" + DriverNameList() + ")");
  MadeDriver base = row->make(settings);
  if (!base.driver || tracePath.empty()) return base;
  std::string error;
  std::unique_ptr<Driver> traced = TraceDriver::Create(std::move(base.driver), settings.clock, tracePath, error);
  if (!traced) return Failed(error);
  return Made(std::move(traced));
}

}  // namespace quillon
