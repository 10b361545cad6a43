#pragma once
// The vendor's D2XX library, loaded at run time by file name.
// Windows: Ftd2xx.dll from the application's folder or the system folders
// only (never the current folder). Linux: libftd2xx.so through the dynamic
// loader's normal search, so LD_LIBRARY_PATH picks the file.

#include <string>

#include "link/driver.h"

namespace quillon {

class D2xxLibraryDriver final : public Driver {
 public:
  D2xxLibraryDriver();  // the platform's library name
  explicit D2xxLibraryDriver(std::string fileName);
  ~D2xxLibraryDriver() override = default;  // the library stays loaded

  std::string_view Name() const override { return "d2xx"; }
  LoadOutcome Load() override;
  std::string DescribeOpenFailure(FT_STATUS status) const override;
  const std::string& FileName() const { return fileName_; }

  static const char* DefaultFileName();
  static std::string LoadFailureMessage();

 private:
  std::string fileName_;
};

}  // namespace quillon
