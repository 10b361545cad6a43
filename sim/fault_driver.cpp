#include "sim/fault_driver.h"

#include <utility>

namespace quillon {
namespace {

// splitmix64: small, fast and the same on every platform.
std::uint64_t NextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

FaultInjector::FaultInjector(FaultPlan plan) : plan_(plan) {
  // One stream per entry point, so that one entry point's failures do not
  // depend on how many calls the others got.
  writes_.state = plan_.seed ^ 0x5772697465ull;
  bitModes_.state = plan_.seed ^ 0x4269744D6F6465ull;
  pinReads_.state = plan_.seed ^ 0x50696E52656164ull;
}

bool FaultInjector::Fails(const CallFaults& faults, Stream& stream) {
  ++stream.calls;
  bool fails = faults.always || stream.calls == faults.at;
  if (faults.probability > 0.0) {
    const double draw = static_cast<double>(NextRandom(stream.state) >> 11) * 0x1.0p-53;
    fails = fails || draw < faults.probability;
  }
  return fails;
}

FT_STATUS FaultInjector::Inject(const char* entryPoint, int call) {
  ++injected_;
  std::string text = std::string(entryPoint) + " failed (injected";
  text += unplugged_ ? ", board pulled out)" : ", call " + std::to_string(call) + ")";
  lastInjected_ = DriverError{static_cast<int>(plan_.status), std::move(text)};
  return plan_.status;
}

FT_STATUS FaultInjector::Passed(FT_STATUS status) {
  if (status != FT_OK) lastInjected_.reset();
  return status;
}

EntryPoints FaultInjector::Wrap(EntryPoints inner) {
  EntryPoints e;
  if (inner.FT_Write) {
    e.FT_Write = [this, f = std::move(inner.FT_Write)](FT_HANDLE h, void* buffer, DWORD length,
                                                       DWORD* written) {
      if (unplugged_ || Fails(plan_.writes, writes_)) {
        if (written != nullptr) *written = 0;
        const FT_STATUS status = Inject("FT_Write", writes_.calls);
        if (plan_.unplugOnWriteFailure) unplugged_ = true;
        return status;
      }
      return Passed(f(h, buffer, length, written));
    };
  }
  if (inner.FT_Read) {
    e.FT_Read = [this, f = std::move(inner.FT_Read)](FT_HANDLE h, void* buffer, DWORD length,
                                                     DWORD* read) {
      if (unplugged_) {
        if (read != nullptr) *read = 0;
        return Inject("FT_Read", 0);
      }
      return Passed(f(h, buffer, length, read));
    };
  }
  if (inner.FT_Open) {
    e.FT_Open = [this, f = std::move(inner.FT_Open)](int index, FT_HANDLE* handle) {
      if (unplugged_ || plan_.failOpen) return Inject("FT_Open", 1);
      return Passed(f(index, handle));
    };
  }
  if (inner.FT_OpenEx) {
    e.FT_OpenEx = [this, f = std::move(inner.FT_OpenEx)](void* arg, DWORD flags, FT_HANDLE* handle) {
      if (unplugged_ || plan_.failOpen) return Inject("FT_OpenEx", 1);
      return Passed(f(arg, flags, handle));
    };
  }
  if (inner.FT_ListDevices) {
    e.FT_ListDevices = [this, f = std::move(inner.FT_ListDevices)](void* a, void* b, DWORD flags) {
      if (unplugged_) return Inject("FT_ListDevices", 0);
      return Passed(f(a, b, flags));
    };
  }
  if (inner.FT_Close) {
    e.FT_Close = [this, f = std::move(inner.FT_Close)](FT_HANDLE h) {
      if (unplugged_) return Inject("FT_Close", 0);
      return Passed(f(h));
    };
  }
  if (inner.FT_ResetDevice) {
    e.FT_ResetDevice = [this, f = std::move(inner.FT_ResetDevice)](FT_HANDLE h) {
      if (unplugged_) return Inject("FT_ResetDevice", 0);
      return Passed(f(h));
    };
  }
  if (inner.FT_Purge) {
    e.FT_Purge = [this, f = std::move(inner.FT_Purge)](FT_HANDLE h, DWORD mask) {
      if (unplugged_) return Inject("FT_Purge", 0);
      return Passed(f(h, mask));
    };
  }
  if (inner.FT_SetBitMode) {
    e.FT_SetBitMode = [this, f = std::move(inner.FT_SetBitMode)](FT_HANDLE h, UCHAR mask, UCHAR mode) {
      if (unplugged_ || Fails(plan_.bitModes, bitModes_)) return Inject("FT_SetBitMode", bitModes_.calls);
      return Passed(f(h, mask, mode));
    };
  }
  if (inner.FT_GetBitMode) {
    e.FT_GetBitMode = [this, f = std::move(inner.FT_GetBitMode)](FT_HANDLE h, UCHAR* pins) {
      if (unplugged_ || Fails(plan_.pinReads, pinReads_)) return Inject("FT_GetBitMode", pinReads_.calls);
      return Passed(f(h, pins));
    };
  }
  return e;
}

FaultDriver::FaultDriver(Driver& inner, FaultPlan plan)
    : ForwardingDriver(inner), injector_(plan), name_(std::string(inner.Name()) + "+faults") {}

LoadOutcome FaultDriver::Load() {
  LoadOutcome outcome = ForwardingDriver::Load();
  if (outcome.library == nullptr) return outcome;
  outcome.entries = injector_.Wrap(std::move(outcome.entries));
  return outcome;
}

std::string FaultDriver::DescribeOpenFailure(FT_STATUS status) const {
  if (injector_.LastInjected()) return Driver::DescribeOpenFailure(status);
  return ForwardingDriver::DescribeOpenFailure(status);
}

DriverError FaultDriver::LastError() const {
  if (injector_.LastInjected()) return *injector_.LastInjected();
  return ForwardingDriver::LastError();
}

}  // namespace quillon
