// A stand-in for the vendor's D2XX library, loaded by the tests through the
// same loading path as the real one (dlopen, or LoadLibraryExW on Windows). It exports the ten entry points with
// their published signatures; a build with FAKE_D2XX_LACKS_<name> defined
// leaves that one out. A few fake_d2xx_* exports let a test choose the
// status each entry point returns and see what the library was called with.

#include <cstdio>
#include <map>
#include <string>
#include <type_traits>

#include "link/d2xx_types.h"
#include "tests/fake_d2xx/fake_export.h"

using quillon::DWORD;
using quillon::FT_HANDLE;
using quillon::FT_STATUS;
using quillon::UCHAR;


namespace {

struct State {
  std::map<std::string, FT_STATUS> status;  // forced result per entry point
  std::map<std::string, int> calls;
  std::string log;  // "FT_Write 80 1;FT_SetBitMode f7 ff;..."
  UCHAR pins = 0x00;
};

State& S() {
  static State state;
  return state;
}

int device = 0;  // the opened device's handle is its address

// Counts and logs a call; returns the forced status, if any.
bool Forced(const char* entry, const std::string& args, FT_STATUS* result) {
  State& s = S();
  ++s.calls[entry];
  s.log += entry;
  if (!args.empty()) s.log += " " + args;
  s.log += ";";
  auto it = s.status.find(entry);
  if (it == s.status.end()) return false;
  *result = it->second;
  return true;
}

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x", value);
  return text;
}

FT_STATUS OnDevice(FT_HANDLE handle) {
  return handle == &device ? quillon::FT_OK : quillon::FT_INVALID_HANDLE;
}

}  // namespace

#ifndef FAKE_D2XX_LACKS_FT_Write
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_Write(FT_HANDLE handle, void* buffer, DWORD length,
                                                DWORD* written) {
  std::string bytes;
  for (DWORD i = 0; i < length; ++i) bytes += Hex(static_cast<const UCHAR*>(buffer)[i]);
  FT_STATUS result = OnDevice(handle);
  Forced("FT_Write", bytes + " " + std::to_string(length), &result);
  *written = result == quillon::FT_OK ? length : 0;
  return result;
}
static_assert(std::is_same_v<decltype(&FT_Write), quillon::PFN_FT_Write>);
#endif

#ifndef FAKE_D2XX_LACKS_FT_Read
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_Read(FT_HANDLE handle, void*, DWORD length, DWORD* got) {
  FT_STATUS result = OnDevice(handle);
  Forced("FT_Read", std::to_string(length), &result);
  *got = 0;
  return result;
}
static_assert(std::is_same_v<decltype(&FT_Read), quillon::PFN_FT_Read>);
#endif

#ifndef FAKE_D2XX_LACKS_FT_Open
// Index 1 is the kit another process has open (below).
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_Open(int index, FT_HANDLE* handle) {
  FT_STATUS result = index == 0   ? quillon::FT_OK
                     : index == 1 ? quillon::FT_DEVICE_NOT_OPENED
                                  : quillon::FT_DEVICE_NOT_FOUND;
  Forced("FT_Open", std::to_string(index), &result);
  if (result == quillon::FT_OK) *handle = &device;
  return result;
}
static_assert(std::is_same_v<decltype(&FT_Open), quillon::PFN_FT_Open>);
#endif

// Two kits on the fake bus; some other process has the second one open.
struct FakeKit {
  const char* serial;
  const char* description;
  DWORD flags;
};
constexpr FakeKit kKits[] = {{"FTQ00001", "DLP-USB245M", 0}, {"FTQ00002", "DLP-USB245M", quillon::FT_FLAGS_OPENED}};

#ifndef FAKE_D2XX_LACKS_FT_OpenEx
// By serial number: the first kit only (the second is held elsewhere).
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_OpenEx(void* name, DWORD flags, FT_HANDLE* handle) {
  const std::string text = name != nullptr ? static_cast<const char*>(name) : "";
  FT_STATUS result = quillon::FT_NOT_SUPPORTED;
  if (flags == quillon::FT_OPEN_BY_SERIAL_NUMBER) {
    result = text == kKits[0].serial ? quillon::FT_OK
             : text == kKits[1].serial ? quillon::FT_DEVICE_NOT_OPENED
                                       : quillon::FT_DEVICE_NOT_FOUND;
  }
  Forced("FT_OpenEx", text + " " + std::to_string(flags), &result);
  if (result == quillon::FT_OK) *handle = &device;
  return result;
}
static_assert(std::is_same_v<decltype(&FT_OpenEx), quillon::PFN_FT_OpenEx>);
#endif

#ifndef FAKE_D2XX_LACKS_FT_ListDevices
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_ListDevices(void*, void*, DWORD) {
  FT_STATUS result = quillon::FT_NOT_SUPPORTED;
  Forced("FT_ListDevices", "", &result);
  return result;
}
static_assert(std::is_same_v<decltype(&FT_ListDevices), quillon::PFN_FT_ListDevices>);
#endif

#ifndef FAKE_D2XX_LACKS_FT_Close
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_Close(FT_HANDLE handle) {
  FT_STATUS result = OnDevice(handle);
  Forced("FT_Close", "", &result);
  return result;
}
static_assert(std::is_same_v<decltype(&FT_Close), quillon::PFN_FT_Close>);
#endif

#ifndef FAKE_D2XX_LACKS_FT_ResetDevice
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_ResetDevice(FT_HANDLE handle) {
  FT_STATUS result = OnDevice(handle);
  Forced("FT_ResetDevice", "", &result);
  return result;
}
static_assert(std::is_same_v<decltype(&FT_ResetDevice), quillon::PFN_FT_ResetDevice>);
#endif

#ifndef FAKE_D2XX_LACKS_FT_Purge
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_Purge(FT_HANDLE handle, DWORD mask) {
  FT_STATUS result = OnDevice(handle);
  Forced("FT_Purge", std::to_string(mask), &result);
  return result;
}
static_assert(std::is_same_v<decltype(&FT_Purge), quillon::PFN_FT_Purge>);
#endif

#ifndef FAKE_D2XX_LACKS_FT_SetBitMode
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode) {
  FT_STATUS result = OnDevice(handle);
  Forced("FT_SetBitMode", Hex(mask) + " " + Hex(mode), &result);
  return result;
}
static_assert(std::is_same_v<decltype(&FT_SetBitMode), quillon::PFN_FT_SetBitMode>);
#endif

#ifndef FAKE_D2XX_LACKS_FT_GetBitMode
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_GetBitMode(FT_HANDLE handle, UCHAR* pins) {
  FT_STATUS result = OnDevice(handle);
  Forced("FT_GetBitMode", "", &result);
  if (result == quillon::FT_OK) *pins = S().pins;
  return result;
}
static_assert(std::is_same_v<decltype(&FT_GetBitMode), quillon::PFN_FT_GetBitMode>);
#endif

// The device list, left out of a library built with FAKE_D2XX_NO_DEVICE_LIST.
#ifndef FAKE_D2XX_NO_DEVICE_LIST
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_CreateDeviceInfoList(DWORD* count) {
  FT_STATUS result = quillon::FT_OK;
  Forced("FT_CreateDeviceInfoList", "", &result);
  if (result == quillon::FT_OK) *count = 2;
  return result;
}
static_assert(std::is_same_v<decltype(&FT_CreateDeviceInfoList), quillon::PFN_FT_CreateDeviceInfoList>);

FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_GetDeviceInfoDetail(DWORD index, DWORD* flags, DWORD* type, DWORD* id,
                                                              DWORD* location, void* serial, void* description,
                                                              FT_HANDLE* handle) {
  FT_STATUS result = index < 2 ? quillon::FT_OK : quillon::FT_DEVICE_NOT_FOUND;
  Forced("FT_GetDeviceInfoDetail", std::to_string(index), &result);
  if (result != quillon::FT_OK) return result;
  *flags = kKits[index].flags;
  *type = 0;  // FT_DEVICE_BM
  *id = 0x04036001;
  *location = 0x11 + index;
  std::snprintf(static_cast<char*>(serial), quillon::kD2xxSerialSize, "%s", kKits[index].serial);
  std::snprintf(static_cast<char*>(description), quillon::kD2xxDescriptionSize, "%s", kKits[index].description);
  *handle = nullptr;
  return result;
}
static_assert(std::is_same_v<decltype(&FT_GetDeviceInfoDetail), quillon::PFN_FT_GetDeviceInfoDetail>);
#endif

// Test controls.

FAKE_EXPORT void fake_d2xx_reset() { S() = State{}; }

// Every later call of the entry point returns this status (and acts on it:
// a forced 0 opens, writes and reads as usual).
FAKE_EXPORT void fake_d2xx_set_status(const char* entry, FT_STATUS status) {
  S().status[entry] = status;
}

FAKE_EXPORT void fake_d2xx_set_pins(UCHAR pins) { S().pins = pins; }

FAKE_EXPORT int fake_d2xx_calls(const char* entry) {
  auto it = S().calls.find(entry);
  return it == S().calls.end() ? 0 : it->second;
}

FAKE_EXPORT const char* fake_d2xx_log() { return S().log.c_str(); }

FAKE_EXPORT FT_HANDLE fake_d2xx_device() { return &device; }
