#pragma once
// The seam between the binding and whatever talks to the board. A driver is
// a source of the ten D2XX entry points: the vendor library, libftdi1, the
// simulated kit, a test fake, or a driver that wraps another (faults, trace).
// Nothing above the binding knows which one it has.

#include <functional>
#include <string>
#include <string_view>

#include "link/d2xx_types.h"

namespace quillon {

// The ten entry points, in the order in which the binding resolves them.
// An empty function is an entry point the driver does not offer.
struct EntryPoints {
  std::function<FT_STATUS(FT_HANDLE, void*, DWORD, DWORD*)> FT_Write;
  std::function<FT_STATUS(FT_HANDLE, void*, DWORD, DWORD*)> FT_Read;
  std::function<FT_STATUS(int, FT_HANDLE*)> FT_Open;
  std::function<FT_STATUS(void*, DWORD, FT_HANDLE*)> FT_OpenEx;
  std::function<FT_STATUS(void*, void*, DWORD)> FT_ListDevices;
  std::function<FT_STATUS(FT_HANDLE)> FT_Close;
  std::function<FT_STATUS(FT_HANDLE)> FT_ResetDevice;
  std::function<FT_STATUS(FT_HANDLE, DWORD)> FT_Purge;
  std::function<FT_STATUS(FT_HANDLE, UCHAR, UCHAR)> FT_SetBitMode;
  std::function<FT_STATUS(FT_HANDLE, UCHAR*)> FT_GetBitMode;
};

// Exported names of the entry points, in resolution order.
inline constexpr std::string_view kEntryPointNames[10] = {
    "FT_Write",       "FT_Read",  "FT_Open",         "FT_OpenEx",     "FT_ListDevices",
    "FT_Close",       "FT_ResetDevice", "FT_Purge",  "FT_SetBitMode", "FT_GetBitMode",
};

// What loading a driver gives: a non-null library token and the entry points
// it offers, or a null token and the message that tells the user why not.
struct LoadOutcome {
  void* library = nullptr;
  EntryPoints entries;
  std::string failureMessage;
};

// The driver's own account of its latest failure (libftdi's error code and
// text, a D2XX status), for messages that tell the user what to do.
struct DriverError {
  int code = 0;
  std::string text;
};

class Driver {
 public:
  virtual ~Driver() = default;
  virtual std::string_view Name() const = 0;
  virtual LoadOutcome Load() = 0;
  virtual DriverError LastError() const { return {}; }
  // Why FT_Open failed with this status and what the user can do, from the
  // driver's own account; empty when it has nothing to add.
  virtual std::string DescribeOpenFailure(FT_STATUS status) const;
  // Writes out whatever the driver keeps for later (a trace's end time);
  // the session calls it when it closes. Calls may still follow.
  virtual void Finish() {}
};

}  // namespace quillon
