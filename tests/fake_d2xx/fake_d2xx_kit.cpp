// A stand-in for the vendor's D2XX library with the simulated kit behind
// it: the ten entry points drive a ZT7410C (factory settings) on a
// simulated board, so a program that loads this file under the vendor's
// name reads and programs a chip as it would on the real kit. The chip
// keeps what it was programmed with for as long as the program runs.

#include "link/clock.h"
#include "link/d2xx_types.h"
#include "sim/sim_kit.h"
#include "tests/fake_d2xx/fake_export.h"

using quillon::DWORD;
using quillon::FT_HANDLE;
using quillon::FT_STATUS;
using quillon::UCHAR;

namespace {

// The kit's own entry points; made on the first call.
const quillon::EntryPoints& Kit() {
  static quillon::SteadyClock clock;
  static quillon::SimKit kit(quillon::SimKitOptions{}, clock);
  static const quillon::LoadOutcome loaded = kit.Load();
  return loaded.entries;
}

}  // namespace

FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_Write(FT_HANDLE handle, void* buffer, DWORD length,
                                                DWORD* written) {
  return Kit().FT_Write(handle, buffer, length, written);
}
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_Read(FT_HANDLE handle, void* buffer, DWORD length,
                                               DWORD* got) {
  return Kit().FT_Read(handle, buffer, length, got);
}
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_Open(int index, FT_HANDLE* handle) {
  return Kit().FT_Open(index, handle);
}
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_OpenEx(void* arg, DWORD flags, FT_HANDLE* handle) {
  return Kit().FT_OpenEx(arg, flags, handle);
}
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_ListDevices(void* arg1, void* arg2, DWORD flags) {
  return Kit().FT_ListDevices(arg1, arg2, flags);
}
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_Close(FT_HANDLE handle) { return Kit().FT_Close(handle); }
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_ResetDevice(FT_HANDLE handle) {
  return Kit().FT_ResetDevice(handle);
}
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_Purge(FT_HANDLE handle, DWORD mask) {
  return Kit().FT_Purge(handle, mask);
}
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode) {
  return Kit().FT_SetBitMode(handle, mask, mode);
}
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_GetBitMode(FT_HANDLE handle, UCHAR* pins) {
  return Kit().FT_GetBitMode(handle, pins);
}
