#pragma once
// The D2XX interface as published by the vendor: a 32-bit status, an opaque
// pointer-sized handle, and the calling convention of the Windows library.

#include <cstdint>

#if defined(_WIN32)
#define QUILLON_D2XX_API __stdcall
#else
#define QUILLON_D2XX_API
#endif

namespace quillon {

using FT_STATUS = std::uint32_t;
using FT_HANDLE = void*;
using DWORD = std::uint32_t;
using UCHAR = unsigned char;

// Status codes of the D2XX interface that this program produces itself.
enum : FT_STATUS {
  FT_OK = 0,
  FT_INVALID_HANDLE = 1,
  FT_DEVICE_NOT_FOUND = 2,
  FT_DEVICE_NOT_OPENED = 3,
  FT_IO_ERROR = 4,
  FT_INSUFFICIENT_RESOURCES = 5,
  FT_INVALID_PARAMETER = 6,
  FT_NOT_SUPPORTED = 17,
  FT_OTHER_ERROR = 18,
};

// Receive-buffer bit of the purge mask.
inline constexpr DWORD FT_PURGE_RX = 1;

// FT_OpenEx: what its first argument names.
inline constexpr DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;
inline constexpr DWORD FT_OPEN_BY_DESCRIPTION = 2;

// FT_GetDeviceInfoDetail: flag bit of a device some process has open.
inline constexpr DWORD FT_FLAGS_OPENED = 1;
// Buffer sizes the device-list entry points write into (with the NUL).
inline constexpr int kD2xxSerialSize = 16;
inline constexpr int kD2xxDescriptionSize = 64;

// Raw entry points with their published signatures (for the vendor library).
extern "C" {
using PFN_FT_Write = FT_STATUS(QUILLON_D2XX_API*)(FT_HANDLE, void*, DWORD, DWORD*);
using PFN_FT_Read = FT_STATUS(QUILLON_D2XX_API*)(FT_HANDLE, void*, DWORD, DWORD*);
using PFN_FT_Open = FT_STATUS(QUILLON_D2XX_API*)(int, FT_HANDLE*);
using PFN_FT_OpenEx = FT_STATUS(QUILLON_D2XX_API*)(void*, DWORD, FT_HANDLE*);
using PFN_FT_ListDevices = FT_STATUS(QUILLON_D2XX_API*)(void*, void*, DWORD);
using PFN_FT_Close = FT_STATUS(QUILLON_D2XX_API*)(FT_HANDLE);
using PFN_FT_ResetDevice = FT_STATUS(QUILLON_D2XX_API*)(FT_HANDLE);
using PFN_FT_Purge = FT_STATUS(QUILLON_D2XX_API*)(FT_HANDLE, DWORD);
using PFN_FT_SetBitMode = FT_STATUS(QUILLON_D2XX_API*)(FT_HANDLE, UCHAR, UCHAR);
using PFN_FT_GetBitMode = FT_STATUS(QUILLON_D2XX_API*)(FT_HANDLE, UCHAR*);
// The device list: optional, beyond the ten the binding requires.
using PFN_FT_CreateDeviceInfoList = FT_STATUS(QUILLON_D2XX_API*)(DWORD*);
// index, flags, type, id (VID << 16 | PID), location id, serial number,
// description, handle (of a device this process has open)
using PFN_FT_GetDeviceInfoDetail = FT_STATUS(QUILLON_D2XX_API*)(DWORD, DWORD*, DWORD*, DWORD*, DWORD*, void*, void*,
                                                                FT_HANDLE*);
}

}  // namespace quillon
