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
  // Through the library's device list (FT_CreateDeviceInfoList,
  // FT_GetDeviceInfoDetail): optional entry points beyond the ten the
  // binding needs; a library without them opens by index only. A kit the
  // list marks open (FT_FLAGS_OPENED) is in use by another program; an
  // open that fails on such a kit says so too.
  KitList ListKits() override;
  const std::string& FileName() const { return fileName_; }

  static const char* DefaultFileName();
  static std::string LoadFailureMessage();

 private:
  // Whether the device list marks the kit open: the kit at that index, or
  // one with that serial number (or with none readable, as D2XX shows a kit
  // another program has open).
  bool ListedOpen(const int* index, const char* serial) const;

  std::string fileName_;
  void* library_ = nullptr;  // once loaded
  bool listedOpen_ = false;  // the latest open failed on a kit the list marks open
};

}  // namespace quillon
