#include "tests/fault_plans/fault_plan_run.h"

#include <functional>
#include <optional>
#include <utility>

#include "chip/kit.h"
#include "chip/timer_chip.h"
#include "link/clock.h"
#include "link/report.h"
#include "sim/sim_kit.h"

namespace quillon::test {
namespace {

constexpr const char* kBitModeMessage = "Could not enable Bit-Bang mode.";
constexpr const char* kPinReadMessage = "Error reading data bus in Bit-Bang mode.";

// splitmix64: the same plans on every platform and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p; }
  template <typename T, std::size_t N>
  T Pick(const T (&choices)[N]) { return choices[Below(static_cast<int>(N))]; }

 private:
  std::uint64_t state_;
};

// When one entry point fails: never, at one call, by chance, both, or
// always. `calls` is about how many calls a plan makes of it.
CallFaults RandomCallFaults(Random& random, int calls, const double (&chances)[4], bool mayAlwaysFail) {
  CallFaults faults;
  switch (random.Below(mayAlwaysFail ? 5 : 4)) {
    case 0: break;
    case 1: faults.at = 1 + random.Below(calls); break;
    case 2: faults.probability = random.Pick(chances); break;
    case 3:
      faults.at = 1 + random.Below(calls);
      faults.probability = random.Pick(chances);
      break;
    default: faults.always = true; break;
  }
  return faults;
}

FaultPlan RandomFaultPlan(Random& random) {
  static constexpr FT_STATUS kStatuses[] = {FT_IO_ERROR, FT_DEVICE_NOT_FOUND, FT_OTHER_ERROR};
  static constexpr double kWriteChances[] = {0.0001, 0.0005, 0.002, 0.01};
  static constexpr double kOtherChances[] = {0.001, 0.01, 0.1, 0.5};
  FaultPlan plan;
  plan.seed = random.Next();
  plan.status = random.Pick(kStatuses);
  // Without the unplugging, a call after the failed write would reach the
  // board and show in its counts.
  plan.unplugOnWriteFailure = random.Chance(0.5);
  plan.writes = RandomCallFaults(random, 3000, kWriteChances, false);
  plan.bitModes = RandomCallFaults(random, 2000, kOtherChances, true);
  plan.pinReads = RandomCallFaults(random, 150, kOtherChances, true);
  return plan;
}

// Sits between the session and the kit and counts, per entry point, the
// calls that failed, and every bus call made after a failed write.
class CallWatch final : public Driver {
 public:
  explicit CallWatch(Driver& inner) : inner_(inner) {}

  std::string_view Name() const override { return inner_.Name(); }
  LoadOutcome Load() override {
    LoadOutcome outcome = inner_.Load();
    if (outcome.library == nullptr) return outcome;
    EntryPoints& e = outcome.entries;
    e.FT_Write = Watch(std::move(e.FT_Write), failedWrites, true);
    e.FT_Read = Watch(std::move(e.FT_Read), otherFailures, true);
    e.FT_ResetDevice = Watch(std::move(e.FT_ResetDevice), otherFailures, true);
    e.FT_Purge = Watch(std::move(e.FT_Purge), otherFailures, true);
    e.FT_SetBitMode = Watch(std::move(e.FT_SetBitMode), failedBitModes, true);
    e.FT_GetBitMode = Watch(std::move(e.FT_GetBitMode), failedPinReads, true);
    e.FT_Open = Watch(std::move(e.FT_Open), otherFailures, false);
    e.FT_Close = Watch(std::move(e.FT_Close), otherFailures, false);
    return outcome;
  }
  DriverError LastError() const override { return inner_.LastError(); }
  std::string DescribeOpenFailure(FT_STATUS status) const override { return inner_.DescribeOpenFailure(status); }
  void Finish() override { inner_.Finish(); }

  int failedWrites = 0;
  int failedBitModes = 0;
  int failedPinReads = 0;
  int otherFailures = 0;
  int busCallsAfterFailedWrite = 0;

 private:
  template <typename Fn>
  Fn Watch(Fn call, int& failures, bool busCall) {
    if (!call) return call;
    return [this, call = std::move(call), &failures, busCall](auto... args) {
      if (busCall && failedWrites > 0) ++busCallsAfterFailedWrite;
      const FT_STATUS status = call(args...);
      if (status != FT_OK) ++failures;
      return status;
    };
  }

  Driver& inner_;
};

// One plan's kit and session, and the checks around each operation.
class PlanRunner {
 public:
  explicit PlanRunner(std::uint64_t seed, SimKitOptions options)
      : seed_(seed),
        kit_(std::move(options), clock_),
        watch_(kit_),
        reporter_([this](const Message& m) { messages_.push_back(m.text); }),
        session_(watch_, reporter_, clock_) {}

  // What an operation may leave in the registers besides their old values.
  struct Programs {
    std::optional<std::uint8_t> config;
    std::optional<std::uint8_t> trim;
  };
  // What an operation says: a ChipResult, or nothing (pin operations).
  using Operation = std::function<std::optional<ChipResult>()>;

  void Run(const std::string& name, const Operation& operation, Programs programs = {}, bool countsOwnCalls = false);

  quillon::Kit& Session() { return session_; }
  PlanRun& Result() { return result_; }

  void Finish() {
    if (watch_.busCallsAfterFailedWrite != 0) Violation("end", "bus calls after the failed write");
    result_.injected = kit_.Faults() != nullptr ? kit_.Faults()->Injected() : 0;
    result_.writeFailures = watch_.failedWrites;
    const SimKitCounts& counts = kit_.Counts();
    result_.busCalls = counts.writes + counts.bitModes + counts.pinReads;
  }

 private:
  void Violation(const std::string& operation, const std::string& what) {
    result_.violations.push_back("seed " + std::to_string(seed_) + ", operation " +
                                 std::to_string(result_.operations) + " (" + operation + "): " + what);
  }
  int Injected() const { return kit_.Faults() != nullptr ? kit_.Faults()->Injected() : 0; }

  std::uint64_t seed_;
  ManualClock clock_;
  SimKit kit_;
  CallWatch watch_;
  std::vector<std::string> messages_;
  Reporter reporter_;
  quillon::Kit session_;
  PlanRun result_;
};

void PlanRunner::Run(const std::string& name, const Operation& operation, Programs programs, bool countsOwnCalls) {
  ++result_.operations;
  const SimKitCounts counts = kit_.Counts();
  const int injected = Injected();
  const std::size_t messages = messages_.size();
  const std::uint8_t config = kit_.Config(), trim = kit_.Trim();
  const bool linkWasFailed = session_.LinkFailed();
  const int writes = watch_.failedWrites, bitModes = watch_.failedBitModes, pinReads = watch_.failedPinReads;
  const int others = watch_.otherFailures, pinFailures = session_.Pins().FailedCalls();
  const int callsAfter = watch_.busCallsAfterFailedWrite;

  const std::optional<ChipResult> result = operation();

  const int failedWrites = watch_.failedWrites - writes;
  const int failedBitModes = watch_.failedBitModes - bitModes;
  const int failedPinReads = watch_.failedPinReads - pinReads;
  const int failedOthers = watch_.otherFailures - others;
  auto check = [&](bool holds, const std::string& what) {
    if (!holds) Violation(name, what);
  };

  // Every injected failure reached the session as a failed call.
  check(Injected() - injected == failedWrites + failedBitModes + failedPinReads + failedOthers,
        "injected " + std::to_string(Injected() - injected) + " failures, the session saw " +
            std::to_string(failedWrites + failedBitModes + failedPinReads + failedOthers));

  // A failed write: the end of the link, said once, and nothing after it.
  check(failedWrites <= 1, std::to_string(failedWrites) + " failed writes");
  if (failedWrites > 0) {
    check(session_.LinkFailed(), "a write failed but the link goes on");
    check(session_.Failure().message == "Error writing data to target.",
          "the failure reads \"" + session_.Failure().message + "\"");
    if (result) check(*result == ChipResult::LinkFailed, "a write failed but the result is not LinkFailed");
  } else if (!linkWasFailed) {
    check(!session_.LinkFailed(), "the link failed without a failed write");
    if (result) check(*result != ChipResult::LinkFailed, "LinkFailed without a failed write");
  }
  check(watch_.busCallsAfterFailedWrite == callsAfter,
        std::to_string(watch_.busCallsAfterFailedWrite - callsAfter) + " bus calls after the failed write");
  if (linkWasFailed) {
    const SimKitCounts& now = kit_.Counts();
    check(now.writes == counts.writes && now.bitModes == counts.bitModes && now.pinReads == counts.pinReads &&
              now.purges == counts.purges && now.reads == counts.reads,
          "the board was reached after the link failed");
    if (result) {
      check(*result == ChipResult::LinkFailed || *result == ChipResult::PowerOff,
            "after the link failed the result is neither LinkFailed nor PowerOff");
    }
  }

  // One message per failed bit-mode setting or pin read, none for writes.
  int bitModeMessages = 0, pinReadMessages = 0, otherMessages = 0;
  for (std::size_t i = messages; i < messages_.size(); ++i) {
    if (messages_[i] == kBitModeMessage) ++bitModeMessages;
    else if (messages_[i] == kPinReadMessage) ++pinReadMessages;
    else ++otherMessages;
  }
  check(bitModeMessages == failedBitModes, std::to_string(bitModeMessages) + " bit-mode messages for " +
                                               std::to_string(failedBitModes) + " failed settings");
  check(pinReadMessages == failedPinReads, std::to_string(pinReadMessages) + " pin-read messages for " +
                                               std::to_string(failedPinReads) + " failed reads");
  check(otherMessages == 0, std::to_string(otherMessages) + " other messages");
  check(session_.Pins().FailedCalls() - pinFailures == failedBitModes + failedPinReads,
        "the pin driver counted " + std::to_string(session_.Pins().FailedCalls() - pinFailures) +
            " failed calls, the board failed " + std::to_string(failedBitModes + failedPinReads));
  if (countsOwnCalls) {
    check(session_.Chip().FailedBusCalls() == failedBitModes + failedPinReads,
          "FailedBusCalls() is " + std::to_string(session_.Chip().FailedBusCalls()) + ", the board failed " +
              std::to_string(failedBitModes + failedPinReads));
  }

  // Registers: the old value or the one being programmed, never a third.
  auto oldOrNew = [&](const char* which, std::uint8_t before, std::uint8_t after, std::optional<std::uint8_t> wanted) {
    check(after == before || (wanted && after == *wanted),
          std::string(which) + " register went from " + std::to_string(before) + " to " + std::to_string(after) +
              (wanted ? " while programming " + std::to_string(*wanted) : std::string(" unprogrammed")));
  };
  oldOrNew("configuration", config, kit_.Config(), programs.config);
  oldOrNew("trim", trim, kit_.Trim(), programs.trim);

  // With nothing failing, programming a powered chip succeeds.
  const bool clean = failedWrites + failedBitModes + failedPinReads + failedOthers == 0 && !linkWasFailed;
  if (clean && result && kit_.Powered() && (programs.config || programs.trim)) {
    const bool noCap = programs.trim && !kit_.InternalCap();
    check(*result == (noCap ? ChipResult::NoInternalCap : ChipResult::Done), "programming without faults failed");
    if (programs.config) check(kit_.Config() == *programs.config, "configuration not programmed without faults");
    if (programs.trim && !noCap) check(kit_.Trim() == *programs.trim, "trim not programmed without faults");
  }
}

}  // namespace

PlanRun RunFaultPlan(std::uint64_t seed) {
  Random random(seed);
  SimKitOptions options;
  options.internalCap = random.Chance(0.5);
  options.config = static_cast<std::uint8_t>(random.Below(128));
  options.trim = static_cast<std::uint8_t>(random.Below(256));
  options.faults = RandomFaultPlan(random);
  PlanRunner plan(seed, options);
  quillon::Kit& session = plan.Session();
  TimerChip& chip = session.Chip();
  PinDriver& pins = session.Pins();
  const std::uint8_t partBit = options.internalCap ? kPartBit : 0;

  plan.Run("open", [&]() -> std::optional<ChipResult> {
    const KitOpen open = session.Open();
    if (open.stage == KitOpen::Stage::LinkFailed) return ChipResult::LinkFailed;
    return open.Ok() ? std::optional<ChipResult>(ChipResult::Done) : std::nullopt;
  });
  plan.Run("supply on", [&] {
    pins.SetPower(1);
    return std::nullopt;
  });

  const int operations = 1 + random.Below(8);
  for (int i = 0; i < operations; ++i) {
    const int level = random.Below(2);
    switch (random.Below(10)) {
      case 0: {
        ConfigReadout readout;
        plan.Run("ReadDevice", [&] { return std::optional(chip.ReadDevice(readout)); }, {}, true);
        break;
      }
      case 1:
      case 2: {
        chip.ConfigByte = random.Below(kProgrammableConfigBits + 1);
        ConfigReadout readout;
        plan.Run("ProgramDevice", [&] { return std::optional(chip.ProgramDevice(readout)); },
                 {.config = static_cast<std::uint8_t>(chip.ConfigByte | partBit), .trim = std::nullopt}, true);
        break;
      }
      case 3:
        plan.Run("TrimRead", [&] {
          chip.TrimRead();
          return std::nullopt;
        }, {}, true);
        break;
      case 4:
      case 5: {
        chip.TrimValue = random.Below(255) - 127;
        std::string shown;
        // A part without the capacitor keeps its trim register as it is.
        PlanRunner::Programs programs;
        if (options.internalCap) programs.trim = static_cast<std::uint8_t>(chip.TrimValue + 127);
        plan.Run("TrimProgram", [&] { return std::optional(chip.TrimProgram(shown)); }, programs, true);
        break;
      }
      case 6: {
        const int power = random.Chance(0.75) ? 1 : 0;  // mostly on, so the chip has work
        plan.Run("SetPower(" + std::to_string(power) + ")", [&] {
          pins.SetPower(power);
          return std::nullopt;
        });
        break;
      }
      case 7:
        plan.Run("SetResetB/SetTrigB", [&] {
          pins.SetResetB(level);
          pins.SetTrigB(1 - level);
          return std::nullopt;
        });
        break;
      case 8:
        plan.Run("SetEnable", [&] {
          pins.SetEnable(level);
          return std::nullopt;
        });
        break;
      default:
        plan.Run("NegPulse", [&] {
          NegPulse(pins);
          return std::nullopt;
        });
        break;
    }
  }
  plan.Run("close", [&] {
    session.Close();
    return std::nullopt;
  });
  plan.Finish();
  return plan.Result();
}

}  // namespace quillon::test
