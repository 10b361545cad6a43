#include "link/d2xx_library_driver.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "link/open_failure.h"

namespace quillon {
namespace {

#if defined(_WIN32)
// The file name is UTF-8; Windows takes it as UTF-16.
std::wstring Utf8Wide(const std::string& text) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}
// The program's own folder and System32 only: a DLL of that name planted in
// the current folder or on PATH is never loaded.
void* OpenLibrary(const std::string& name) {
  return reinterpret_cast<void*>(::LoadLibraryExW(
      Utf8Wide(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
}
void* FindSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
void* OpenLibrary(const std::string& name) { return ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* FindSymbol(void* library, const char* name) { return ::dlsym(library, name); }
#endif

// Looks an export up and wraps it; an export that is missing stays empty.
template <typename Pfn, typename Fn>
void Resolve(void* library, const char* name, Fn& slot) {
  if (void* symbol = FindSymbol(library, name)) {
    slot = reinterpret_cast<Pfn>(symbol);
  }
}

// One entry of the library's device list (FT_GetDeviceInfoDetail).
struct ListedDevice {
  FT_STATUS status = FT_OK;  // of FT_GetDeviceInfoDetail
  DWORD flags = 0;
  DWORD location = 0;
  std::string serial;       // empty for a kit another program has open: D2XX cannot read it
  std::string description;
};

// The library's device list, through its optional entry points; false, with
// the reason, when it has none or cannot make it.
bool ReadDeviceList(void* library, std::vector<ListedDevice>& devices, std::string& error) {
  const auto create = reinterpret_cast<PFN_FT_CreateDeviceInfoList>(FindSymbol(library, "FT_CreateDeviceInfoList"));
  const auto detail = reinterpret_cast<PFN_FT_GetDeviceInfoDetail>(FindSymbol(library, "FT_GetDeviceInfoDetail"));
  if (create == nullptr || detail == nullptr) {
    error = "this D2XX library has no device list (FT_CreateDeviceInfoList, FT_GetDeviceInfoDetail): "
            "it opens a kit by index only";
    return false;
  }
  DWORD count = 0;
  if (const FT_STATUS status = create(&count); status != FT_OK) {
    error = "D2XX: FT_CreateDeviceInfoList returned " + std::to_string(status) + " (" +
            std::string(D2xxStatusName(status)) + ")";
    return false;
  }
  for (DWORD i = 0; i < count; ++i) {
    ListedDevice device;
    DWORD type = 0, id = 0;
    char serial[kD2xxSerialSize] = {};
    char description[kD2xxDescriptionSize] = {};
    FT_HANDLE handle = nullptr;
    device.status = detail(i, &device.flags, &type, &id, &device.location, serial, description, &handle);
    serial[kD2xxSerialSize - 1] = '\0';  // never trust the library to end them
    description[kD2xxDescriptionSize - 1] = '\0';
    device.serial = serial;
    device.description = description;
    devices.push_back(std::move(device));
  }
  return true;
}

bool MarkedOpen(const ListedDevice& device) { return device.status == FT_OK && (device.flags & FT_FLAGS_OPENED) != 0; }

}  // namespace

D2xxLibraryDriver::D2xxLibraryDriver() : fileName_(DefaultFileName()) {}

D2xxLibraryDriver::D2xxLibraryDriver(std::string fileName) : fileName_(std::move(fileName)) {}

const char* D2xxLibraryDriver::DefaultFileName() {
#if defined(_WIN32)
  return "Ftd2xx.dll";
#else
  return "libftd2xx.so";
#endif
}

std::string D2xxLibraryDriver::DescribeOpenFailure(FT_STATUS status) const {
  return D2xxOpenFailureDetail(status, kHostSystem, listedOpen_);
}

bool D2xxLibraryDriver::ListedOpen(const int* index, const char* serial) const {
  std::vector<ListedDevice> devices;
  std::string error;
  if (library_ == nullptr || !ReadDeviceList(library_, devices, error)) return false;
  if (index != nullptr) {
    return *index >= 0 && static_cast<std::size_t>(*index) < devices.size() && MarkedOpen(devices[*index]);
  }
  // By serial number: a kit another program has open shows none.
  for (const ListedDevice& device : devices) {
    if (MarkedOpen(device) && (device.serial.empty() || device.serial == serial)) return true;
  }
  return false;
}

std::string D2xxLibraryDriver::LoadFailureMessage() {
#if defined(_WIN32)
  return "Error: Can't Load ftd2xx.dll drivers.  \n\n"
         "        Connect a DLP-USB245M board, and\n"
         "        direct the wizard to the location of the DLL files when \n"
         "        prompted and run this program again. \n\n"
         "        If the VCP drivers are installed, they must first be \n"
         "        uninstalled using the uninstall program located in the \n"
         "        folder that contains the VCP drivers.";
#else
  return "Error: Can't Load libftd2xx.so drivers.  \n\n"
         "        Install FTDI's D2XX library for Linux, put libftd2xx.so\n"
         "        in a folder the dynamic loader searches (or name that \n"
         "        folder in LD_LIBRARY_PATH) and run this program again. \n\n"
         "        If the kernel's ftdi_sio serial driver holds the board, \n"
         "        unload it first (sudo rmmod ftdi_sio), or use the \n"
         "        libftdi driver instead (--driver libftdi).";
#endif
}

KitList D2xxLibraryDriver::ListKits() {
  KitList list;
  list.available = false;
  void* library = OpenLibrary(fileName_);
  if (library == nullptr) {
    list.error = "the D2XX library (" + fileName_ + ") could not be loaded";
    return list;
  }
  std::vector<ListedDevice> devices;
  if (!ReadDeviceList(library, devices, list.error)) return list;
  list.available = true;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const ListedDevice& device = devices[i];
    KitEntry entry;
    entry.index = static_cast<int>(i);
    entry.driver = "d2xx";
    if (device.status != FT_OK) {
      entry.reachable = false;
      entry.reason = OpenFailureReason::Unexplained;
      entry.whyNot = "D2XX: FT_GetDeviceInfoDetail returned " + std::to_string(device.status) + " (" +
                     std::string(D2xxStatusName(device.status)) + ")";
    } else {
      entry.serial = device.serial;
      entry.description = device.description;
      char path[16];
      std::snprintf(path, sizeof path, "0x%X", static_cast<unsigned>(device.location));
      entry.usbPath = path;
      // Open: in another program's hands (it holds the kit until it ends).
      if (MarkedOpen(device)) {
        entry.reachable = false;
        entry.reason = OpenFailureReason::InUse;
        entry.whyNot = OpenFailureSummary(entry.reason, "d2xx");
      }
    }
    list.kits.push_back(std::move(entry));
  }
  return list;
}

LoadOutcome D2xxLibraryDriver::Load() {
  LoadOutcome outcome;
  void* library = OpenLibrary(fileName_);
  if (library == nullptr) {
    outcome.failureMessage = LoadFailureMessage();
    return outcome;
  }
  outcome.library = library;
  EntryPoints& e = outcome.entries;
  Resolve<PFN_FT_Write>(library, "FT_Write", e.FT_Write);
  Resolve<PFN_FT_Read>(library, "FT_Read", e.FT_Read);
  Resolve<PFN_FT_Open>(library, "FT_Open", e.FT_Open);
  Resolve<PFN_FT_OpenEx>(library, "FT_OpenEx", e.FT_OpenEx);
  Resolve<PFN_FT_ListDevices>(library, "FT_ListDevices", e.FT_ListDevices);
  Resolve<PFN_FT_Close>(library, "FT_Close", e.FT_Close);
  Resolve<PFN_FT_ResetDevice>(library, "FT_ResetDevice", e.FT_ResetDevice);
  Resolve<PFN_FT_Purge>(library, "FT_Purge", e.FT_Purge);
  Resolve<PFN_FT_SetBitMode>(library, "FT_SetBitMode", e.FT_SetBitMode);
  Resolve<PFN_FT_GetBitMode>(library, "FT_GetBitMode", e.FT_GetBitMode);
  library_ = library;
  // A kit that would not open: the device list tells whether another
  // program has it (the detail says so), before anything else can change.
  if (auto open = e.FT_Open) {
    e.FT_Open = [this, open](int index, FT_HANDLE* handle) {
      const FT_STATUS status = open(index, handle);
      listedOpen_ = status != FT_OK && status != FT_DEVICE_NOT_FOUND && ListedOpen(&index, nullptr);
      return status;
    };
  }
  if (auto openEx = e.FT_OpenEx) {
    e.FT_OpenEx = [this, openEx](void* name, DWORD flags, FT_HANDLE* handle) {
      const FT_STATUS status = openEx(name, flags, handle);
      listedOpen_ = status != FT_OK && status != FT_DEVICE_NOT_FOUND && flags == FT_OPEN_BY_SERIAL_NUMBER &&
                    name != nullptr && ListedOpen(nullptr, static_cast<const char*>(name));
      return status;
    };
  }
  return outcome;
}

}  // namespace quillon
