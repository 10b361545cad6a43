#pragma once
// One log of everything that reaches a kit, in order: every entry-point
// call with what it carried and how it ended, and every sleep. Two runs
// that should talk to the kit alike compare their logs.
//   CallLog log;
//   SimKit kit(options, log.clock);
//   CallLogDriver logged(kit, log);  // hand `logged` to the session
//   ... log.lines == other.lines

#include <cstdio>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/forwarding_driver.h"

namespace quillon::test {

struct CallLog {
  // A manual clock that notes every sleep: "sleep 50".
  class Clock final : public quillon::Clock {
   public:
    explicit Clock(std::vector<std::string>& lines) : lines_(lines) {}
    std::int64_t NowMicros() const override { return inner_.NowMicros(); }
    void SleepMs(int milliseconds) override {
      lines_.push_back("sleep " + std::to_string(milliseconds));
      inner_.SleepMs(milliseconds);
    }

   private:
    std::vector<std::string>& lines_;
    ManualClock inner_;
  };

  CallLog() = default;
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  std::vector<std::string> lines;
  Clock clock{lines};
};

// Wraps a driver: "FT_Write 80", "FT_SetBitMode f7 01", "FT_GetBitMode 08",
// "FT_Purge 03", "FT_Open 0", each with " failed <status>" when it failed.
class CallLogDriver final : public ForwardingDriver {
 public:
  CallLogDriver(Driver& inner, CallLog& log) : ForwardingDriver(inner), log_(log) {}

  LoadOutcome Load() override {
    LoadOutcome outcome = ForwardingDriver::Load();
    EntryPoints& e = outcome.entries;
    if (auto inner = e.FT_Write) {
      e.FT_Write = [this, inner](FT_HANDLE handle, void* buffer, DWORD length, DWORD* written) {
        return Note("FT_Write " + Hex(length > 0 ? *static_cast<UCHAR*>(buffer) : 0),
                    inner(handle, buffer, length, written));
      };
    }
    if (auto inner = e.FT_Open) {
      e.FT_Open = [this, inner](int index, FT_HANDLE* handle) {
        return Note("FT_Open " + std::to_string(index), inner(index, handle));
      };
    }
    if (auto inner = e.FT_OpenEx) {
      e.FT_OpenEx = [this, inner](void* arg, DWORD flags, FT_HANDLE* handle) {
        return Note("FT_OpenEx", inner(arg, flags, handle));
      };
    }
    if (auto inner = e.FT_Purge) {
      e.FT_Purge = [this, inner](FT_HANDLE handle, DWORD mask) {
        return Note("FT_Purge " + Hex(mask), inner(handle, mask));
      };
    }
    if (auto inner = e.FT_SetBitMode) {
      e.FT_SetBitMode = [this, inner](FT_HANDLE handle, UCHAR mask, UCHAR mode) {
        return Note("FT_SetBitMode " + Hex(mask) + " " + Hex(mode), inner(handle, mask, mode));
      };
    }
    if (auto inner = e.FT_GetBitMode) {
      e.FT_GetBitMode = [this, inner](FT_HANDLE handle, UCHAR* pins) {
        const FT_STATUS status = inner(handle, pins);
        return Note("FT_GetBitMode " + (status == FT_OK ? Hex(*pins) : std::string("--")), status);
      };
    }
    // The rest the panel never calls; a call would show by its name.
    if (auto inner = e.FT_Read) {
      e.FT_Read = [this, inner](FT_HANDLE h, void* b, DWORD n, DWORD* r) { return Note("FT_Read", inner(h, b, n, r)); };
    }
    if (auto inner = e.FT_ListDevices) {
      e.FT_ListDevices = [this, inner](void* a, void* b, DWORD f) { return Note("FT_ListDevices", inner(a, b, f)); };
    }
    if (auto inner = e.FT_Close) {
      e.FT_Close = [this, inner](FT_HANDLE h) { return Note("FT_Close", inner(h)); };
    }
    if (auto inner = e.FT_ResetDevice) {
      e.FT_ResetDevice = [this, inner](FT_HANDLE h) { return Note("FT_ResetDevice", inner(h)); };
    }
    return outcome;
  }

 private:
  static std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
  }

  FT_STATUS Note(std::string line, FT_STATUS status) {
    if (status != FT_OK) line += " failed " + std::to_string(status);
    log_.lines.push_back(std::move(line));
    return status;
  }

  CallLog& log_;
};

}  // namespace quillon::test
