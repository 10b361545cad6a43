// A stand-in for the vendor's D2XX library with the simulated kit behind
// it: the ten entry points drive a ZT7410C (factory settings) on a
// simulated board, so a program that loads this file under the vendor's
// name reads and programs a chip as it would on the real kit. The chip
// keeps what it was programmed with for as long as the program runs.
//
// QUILLON_FAKE_D2XX_LOG=FILE: every call the program makes is logged, one
// line each as tests/support/call_log.h writes them ("FT_Write 80",
// "FT_SetBitMode f7 01", ...), and when the library is unloaded the last
// line says what the chip holds: "chip config=0x3b trim=0x8b". The file is
// written whole at that point, beside its path and renamed over it, so a
// reader never sees half a log.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/clock.h"
#include "link/d2xx_types.h"
#include "sim/sim_kit.h"
#include "tests/fake_d2xx/fake_export.h"
#include "tests/support/call_log.h"

using quillon::DWORD;
using quillon::FT_HANDLE;
using quillon::FT_STATUS;
using quillon::UCHAR;

namespace {

class LoggedKit {
 public:
  LoggedKit() : kit_(quillon::SimKitOptions{}, clock_) {
    if (const char* path = std::getenv("QUILLON_FAKE_D2XX_LOG"); path != nullptr && *path != '\0') {
      logPath_ = path;
      logged_ = std::make_unique<quillon::test::CallLogDriver>(kit_, log_);
      entries_ = logged_->Load().entries;
    } else {
      entries_ = kit_.Load().entries;
    }
  }
  LoggedKit(const LoggedKit&) = delete;
  LoggedKit& operator=(const LoggedKit&) = delete;

  ~LoggedKit() {
    if (logPath_.empty()) return;
    char chip[64];
    std::snprintf(chip, sizeof chip, "chip config=0x%02x trim=0x%02x", kit_.Config(), kit_.Trim());
    log_.lines.emplace_back(chip);
    const std::string partial = logPath_ + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) return;
    for (const std::string& line : log_.lines) std::fprintf(file, "%s\n", line.c_str());
    if (std::fclose(file) == 0) {
      std::remove(logPath_.c_str());  // Windows renames over no file
      std::rename(partial.c_str(), logPath_.c_str());
    }
  }

  const quillon::EntryPoints& Entries() const { return entries_; }

 private:
  quillon::SteadyClock clock_;
  quillon::SimKit kit_;
  quillon::test::CallLog log_;
  std::unique_ptr<quillon::test::CallLogDriver> logged_;
  quillon::EntryPoints entries_;
  std::string logPath_;
};

// The kit's own entry points; made on the first call.
const quillon::EntryPoints& Kit() {
  static LoggedKit kit;
  return kit.Entries();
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
