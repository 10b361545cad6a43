#pragma once
// libftdi1 behind the D2XX entry points: the open driver every Linux
// distribution ships. Opens device index N of the kit's USB id 0403:6001.

#include <memory>

#include "link/driver.h"

namespace quillon {

inline constexpr int kKitVendorId = 0x0403;
inline constexpr int kKitProductId = 0x6001;

// Creates the libftdi driver, or null when this build has no libftdi1.
std::unique_ptr<Driver> MakeLibftdiDriver();
bool LibftdiBuiltIn();

}  // namespace quillon
