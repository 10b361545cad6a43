#include "link/libftdi_driver.h"

namespace quillon {

std::unique_ptr<Driver> MakeLibftdiDriver() { return nullptr; }
bool LibftdiBuiltIn() { return false; }

}  // namespace quillon
