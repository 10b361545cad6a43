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
//
// QUILLON_FAKE_D2XX_SHARE_DIR=FOLDER: the kit is shared with other
// processes as a real one is (tests/support/shared_claim.h): opening it
// claims it, closing it or the process's end gives it back. While another
// process has it open, FT_Open fails with FT_DEVICE_NOT_OPENED, FT_OpenEx
// by serial number finds no kit, and the device list (FT_CreateDeviceInfoList,
// FT_GetDeviceInfoDetail) marks it open (FT_FLAGS_OPENED) without its
// strings, as D2XX cannot read those of a kit open elsewhere.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

#include "link/clock.h"
#include "link/d2xx_types.h"
#include "link/forwarding_driver.h"
#include "sim/sim_kit.h"
#include "tests/fake_d2xx/fake_export.h"
#include "tests/support/call_log.h"
#include "tests/support/shared_claim.h"

using quillon::DWORD;
using quillon::FT_HANDLE;
using quillon::FT_STATUS;
using quillon::UCHAR;

namespace {

const char* ShareFolder() {
  const char* folder = std::getenv("QUILLON_FAKE_D2XX_SHARE_DIR");
  return folder != nullptr ? folder : "";
}

// The simulated kit, opened by one process at a time.
class SharedKit final : public quillon::ForwardingDriver {
 public:
  explicit SharedKit(quillon::SimKit& kit) : ForwardingDriver(kit), claim_(ShareFolder(), kit.Serial()) {}

  quillon::LoadOutcome Load() override {
    quillon::LoadOutcome outcome = ForwardingDriver::Load();
    quillon::EntryPoints& e = outcome.entries;
    e.FT_Open = [this, open = e.FT_Open](int index, FT_HANDLE* handle) -> FT_STATUS {
      if (index == 0 && !claim_.Take()) return quillon::FT_DEVICE_NOT_OPENED;
      return Claimed(open(index, handle));
    };
    e.FT_OpenEx = [this, open = e.FT_OpenEx](void* name, DWORD flags, FT_HANDLE* handle) -> FT_STATUS {
      if (!claim_.Take()) return quillon::FT_DEVICE_NOT_FOUND;  // its serial number cannot be read
      return Claimed(open(name, flags, handle));
    };
    e.FT_Close = [this, close = e.FT_Close](FT_HANDLE handle) {
      const FT_STATUS status = close(handle);
      if (status == quillon::FT_OK) Release();
      return status;
    };
    return outcome;
  }

  bool OpenHere() const { return openHere_; }
  bool OpenElsewhere() const { return claim_.ClaimedElsewhere(); }

 private:
  FT_STATUS Claimed(FT_STATUS status) {
    openHere_ = status == quillon::FT_OK;
    if (!openHere_) claim_.Release();
    return status;
  }
  void Release() {
    openHere_ = false;
    claim_.Release();
  }

  quillon::test::SharedClaim claim_;
  bool openHere_ = false;
};

class LoggedKit {
 public:
  LoggedKit() : kit_(quillon::SimKitOptions{}, clock_), shared_(kit_) {
    if (const char* path = std::getenv("QUILLON_FAKE_D2XX_LOG"); path != nullptr && *path != '\0') {
      logPath_ = path;
      logged_ = std::make_unique<quillon::test::CallLogDriver>(shared_, log_);
      entries_ = logged_->Load().entries;
    } else {
      entries_ = shared_.Load().entries;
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
  const SharedKit& Shared() const { return shared_; }
  const quillon::SimKit& Board() const { return kit_; }
  // A call outside the ten entry points, in the log.
  void Note(const std::string& line) {
    if (!logPath_.empty()) log_.lines.push_back(line);
  }

 private:
  quillon::SteadyClock clock_;
  quillon::SimKit kit_;
  SharedKit shared_;
  quillon::test::CallLog log_;
  std::unique_ptr<quillon::test::CallLogDriver> logged_;
  quillon::EntryPoints entries_;
  std::string logPath_;
};

LoggedKit& TheKit() {
  static LoggedKit kit;
  return kit;
}

// The kit's own entry points; made on the first call.
const quillon::EntryPoints& Kit() { return TheKit().Entries(); }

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

// The device list: the one kit, marked open when some process has it.
FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_CreateDeviceInfoList(DWORD* count) {
  TheKit().Note("FT_CreateDeviceInfoList");
  *count = 1;
  return quillon::FT_OK;
}

FAKE_EXPORT FT_STATUS QUILLON_D2XX_API FT_GetDeviceInfoDetail(DWORD index, DWORD* flags, DWORD* type, DWORD* id,
                                                              DWORD* location, void* serial, void* description,
                                                              FT_HANDLE* handle) {
  LoggedKit& kit = TheKit();
  kit.Note("FT_GetDeviceInfoDetail " + std::to_string(index));
  if (index != 0) return quillon::FT_DEVICE_NOT_FOUND;
  const bool elsewhere = kit.Shared().OpenElsewhere();
  *flags = elsewhere || kit.Shared().OpenHere() ? quillon::FT_FLAGS_OPENED : 0;
  *type = 0;  // FT_DEVICE_BM
  *id = 0x04036001;
  *location = elsewhere ? 0 : 0x11;
  std::snprintf(static_cast<char*>(serial), quillon::kD2xxSerialSize, "%s",
                elsewhere ? "" : kit.Board().Serial().c_str());
  std::snprintf(static_cast<char*>(description), quillon::kD2xxDescriptionSize, "%s",
                elsewhere ? "" : "DLP-USB245M");
  *handle = nullptr;
  return quillon::FT_OK;
}
static_assert(std::is_same_v<decltype(&FT_CreateDeviceInfoList), quillon::PFN_FT_CreateDeviceInfoList>);
static_assert(std::is_same_v<decltype(&FT_GetDeviceInfoDetail), quillon::PFN_FT_GetDeviceInfoDetail>);
