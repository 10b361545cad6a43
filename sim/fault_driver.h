#pragma once
// Board-level faults in front of any driver: calls that fail at a given
// count, always, or by chance from a seed (the same seed fails the same
// calls every run), a board pulled out mid-frame, a device that will not
// open. A failing call does not reach the driver behind; every other call
// passes through unchanged.

#include <cstdint>
#include <optional>
#include <string>

#include "link/driver.h"
#include "link/forwarding_driver.h"

namespace quillon {

// When calls of one entry point fail. Counts are 1-based and count every
// call that arrives, the failing ones included.
struct CallFaults {
  bool always = false;
  int at = 0;                // this call fails; 0: none
  double probability = 0.0;  // each call fails with this chance

  bool Any() const { return always || at > 0 || probability > 0.0; }
};

struct FaultPlan {
  std::uint64_t seed = 1;
  FT_STATUS status = FT_IO_ERROR;  // what a failing call returns

  CallFaults writes = {};  // FT_Write
  // After a failing write every later call of any entry point fails too,
  // as with a board pulled out of its socket.
  bool unplugOnWriteFailure = true;
  CallFaults bitModes = {};  // FT_SetBitMode
  CallFaults pinReads = {};  // FT_GetBitMode
  bool failOpen = false;  // FT_Open and FT_OpenEx

  bool Any() const {
    return writes.Any() || bitModes.Any() || pinReads.Any() || failOpen;
  }
};

// The fault logic itself, for any table of entry points. Keeps the call
// counts, so it must outlive the entry points it hands out.
class FaultInjector {
 public:
  explicit FaultInjector(FaultPlan plan);
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  // The same table with the planned failures in front of it.
  EntryPoints Wrap(EntryPoints inner);

  const FaultPlan& Plan() const { return plan_; }
  bool Unplugged() const { return unplugged_; }
  int Injected() const { return injected_; }  // failures made so far
  // The latest injected failure, while no passed-through call has failed since.
  const std::optional<DriverError>& LastInjected() const { return lastInjected_; }

 private:
  struct Stream {
    int calls = 0;
    std::uint64_t state = 0;
  };
  bool Fails(const CallFaults& faults, Stream& stream);
  FT_STATUS Inject(const char* entryPoint, int call);
  FT_STATUS Passed(FT_STATUS status);

  FaultPlan plan_;
  Stream writes_, bitModes_, pinReads_;
  bool unplugged_ = false;
  int injected_ = 0;
  std::optional<DriverError> lastInjected_;
};

class FaultDriver final : public ForwardingDriver {
 public:
  FaultDriver(Driver& inner, FaultPlan plan);

  std::string_view Name() const override { return name_; }
  LoadOutcome Load() override;
  DriverError LastError() const override;
  // An injected failure speaks for itself; otherwise the inner driver does.
  std::string DescribeOpenFailure(FT_STATUS status) const override;

  const FaultInjector& Faults() const { return injector_; }

 private:
  FaultInjector injector_;
  std::string name_;
};

}  // namespace quillon
