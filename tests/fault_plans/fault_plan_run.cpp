#include "tests/fault_plans/fault_plan_run.h"

#include <functional>
#include <optional>
#include <utility>

#include "chip/config_register.h"
#include "chip/kit.h"
#include "chip/outcome.h"
#include "chip/timer_chip.h"
#include "link/clock.h"
#include "link/forwarding_driver.h"
#include "sim/sim_kit.h"

namespace quillon::test {
namespace {

constexpr const char* kBitModeMessage = "Could not enable Bit-Bang mode.";
constexpr const char* kPinReadMessage = "Error reading data bus in Bit-Bang mode.";
constexpr const char* kWriteMessage = "Error writing data to target.";

// An operation's own verdict and the message that goes with it.
struct Verdict {
  Result result;
  const char* message;
};
constexpr Verdict kVerdicts[] = {
    {Result::PowerOff, "Turn Device Power ON first !"},
    {Result::VerifyFailed, "Read data not equal Program data!"},
    {Result::NoInternalCap, "Device has no 'C' suffix\r\n for internal CAP."},
};

const char* NameOf(Result result) {
  switch (result) {
    case Result::Done: return "Done";
    case Result::BusRefused: return "BusRefused";
    case Result::PowerOff: return "PowerOff";
    case Result::VerifyFailed: return "VerifyFailed";
    case Result::NoInternalCap: return "NoInternalCap";
    case Result::NotBound: return "NotBound";
    case Result::NotOpened: return "NotOpened";
    case Result::LinkFailed: return "LinkFailed";
  }
  return "?";
}

// What an operation's outcome says, whatever its value.
struct Said {
  Result result = Result::Done;
  Notices notices;
  int refusedCalls = 0;
  std::optional<LinkFailure> linkFailure;
};

template <typename Value>
Said Of(const Outcome<Value>& outcome) {
  return {outcome.result, outcome.notices, outcome.refusedCalls, outcome.linkFailure};
}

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
class CallWatch final : public ForwardingDriver {
 public:
  explicit CallWatch(Driver& inner) : ForwardingDriver(inner) {}

  LoadOutcome Load() override {
    LoadOutcome outcome = ForwardingDriver::Load();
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
};

// One plan's kit and session, and the checks around each operation.
class PlanRunner {
 public:
  explicit PlanRunner(std::uint64_t seed, SimKitOptions options)
      : seed_(seed), kit_(std::move(options), clock_), watch_(kit_), session_(watch_, clock_) {}

  // What an operation may leave in the registers besides their old values.
  struct Programs {
    std::optional<std::uint8_t> config;
    std::optional<std::uint8_t> trim;
  };
  using Operation = std::function<Said()>;

  void Run(const std::string& name, const Operation& operation, Programs programs = {});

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
  quillon::Kit session_;
  PlanRun result_;
};

void PlanRunner::Run(const std::string& name, const Operation& operation, Programs programs) {
  ++result_.operations;
  const SimKitCounts counts = kit_.Counts();
  const int injected = Injected();
  const std::uint8_t config = kit_.Config(), trim = kit_.Trim();
  const bool linkWasFailed = session_.LinkFailed();
  const int writes = watch_.failedWrites, bitModes = watch_.failedBitModes, pinReads = watch_.failedPinReads;
  const int others = watch_.otherFailures;
  const int callsAfter = watch_.busCallsAfterFailedWrite;

  const Said said = operation();

  const int failedWrites = watch_.failedWrites - writes;
  const int failedBitModes = watch_.failedBitModes - bitModes;
  const int failedPinReads = watch_.failedPinReads - pinReads;
  const int failedOthers = watch_.otherFailures - others;
  const int refused = failedBitModes + failedPinReads;
  auto check = [&](bool holds, const std::string& what) {
    if (!holds) Violation(name, what);
  };
  const std::string result = NameOf(said.result);

  // Every injected failure reached the session as a failed call.
  check(Injected() - injected == failedWrites + failedBitModes + failedPinReads + failedOthers,
        "injected " + std::to_string(Injected() - injected) + " failures, the session saw " +
            std::to_string(failedWrites + failedBitModes + failedPinReads + failedOthers));

  // A failed write: the end of the link, said once, and nothing after it.
  check(failedWrites <= 1, std::to_string(failedWrites) + " failed writes");
  if (failedWrites > 0) {
    check(session_.LinkFailed(), "a write failed but the link goes on");
    check(said.result == Result::LinkFailed, "a write failed but the result is " + result);
    check(said.linkFailure.has_value() && said.linkFailure->message == kWriteMessage,
          "a write failed but the outcome's failure reads \"" +
              (said.linkFailure ? said.linkFailure->message : std::string("(none)")) + "\"");
    check(said.linkFailure.has_value() && !said.linkFailure->driver.text.empty(),
          "the failure leaves out the driver's own words");
  } else {
    check(!said.linkFailure.has_value(), "a link failure without a failed write in this operation");
    if (!linkWasFailed) {
      check(!session_.LinkFailed(), "the link failed without a failed write");
      check(said.result != Result::LinkFailed, "LinkFailed without a failed write");
    }
  }
  check(said.notices.CountOf(kWriteMessage) == failedWrites,
        std::to_string(said.notices.CountOf(kWriteMessage)) + " write-failure messages for " +
            std::to_string(failedWrites) + " failed writes");
  check(watch_.busCallsAfterFailedWrite == callsAfter,
        std::to_string(watch_.busCallsAfterFailedWrite - callsAfter) + " bus calls after the failed write");
  if (linkWasFailed) {
    const SimKitCounts& now = kit_.Counts();
    check(now.writes == counts.writes && now.bitModes == counts.bitModes && now.pinReads == counts.pinReads &&
              now.purges == counts.purges && now.reads == counts.reads,
          "the board was reached after the link failed");
    check(said.result == Result::LinkFailed, "after the link failed the result is " + result);
    check(said.notices.Empty(), "after the link failed the outcome still has " +
                                    std::to_string(said.notices.List().size()) + " messages");
  }

  // The refusals: as many counted as the board made, each kind's message
  // once with that count, and never a success.
  check(said.refusedCalls == refused, "the outcome counts " + std::to_string(said.refusedCalls) +
                                          " refused calls, the board refused " + std::to_string(refused));
  check(said.notices.CountOf(kBitModeMessage) == failedBitModes,
        std::to_string(said.notices.CountOf(kBitModeMessage)) + " bit-mode messages for " +
            std::to_string(failedBitModes) + " failed settings");
  check(said.notices.CountOf(kPinReadMessage) == failedPinReads,
        std::to_string(said.notices.CountOf(kPinReadMessage)) + " pin-read messages for " +
            std::to_string(failedPinReads) + " failed reads");
  if (refused > 0 && said.result != Result::LinkFailed) {
    check(said.result == Result::BusRefused, std::to_string(refused) + " refused calls but the result is " + result);
  }

  // Besides the bus's messages at most the operation's own verdict, once;
  // a verdict as the result comes with its message and nothing else.
  int verdicts = 0, strangers = 0;
  for (const Notice& n : said.notices) {
    const std::string& text = n.message.text;
    if (text == kBitModeMessage || text == kPinReadMessage || text == kWriteMessage) continue;
    bool known = false;
    for (const Verdict& v : kVerdicts) known = known || text == v.message;
    if (known) {
      ++verdicts;
      check(n.count == 1, "the verdict \"" + text + "\" " + std::to_string(n.count) + " times");
    } else {
      ++strangers;
    }
  }
  check(verdicts <= 1, std::to_string(verdicts) + " verdicts");
  check(strangers == 0, std::to_string(strangers) + " other messages");
  if (said.result == Result::Done) check(said.notices.Empty(), "Done with messages");
  for (const Verdict& v : kVerdicts) {
    if (said.result == v.result) {
      check(said.notices.List().size() == 1 && said.notices.CountOf(v.message) == 1,
            result + " without its message alone");
    }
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
  if (clean && kit_.Powered() && (programs.config || programs.trim)) {
    const bool noCap = programs.trim && !kit_.InternalCap();
    check(said.result == (noCap ? Result::NoInternalCap : Result::Done),
          "programming without faults ends " + result);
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
  const std::uint8_t partBit = options.internalCap ? kPartBit : 0;

  plan.Run("open", [&] { return Of(session.Open()); });
  plan.Run("supply on", [&] { return Of(chip.SetPower(1)); });

  const int operations = 1 + random.Below(8);
  for (int i = 0; i < operations; ++i) {
    const int level = random.Below(2);
    switch (random.Below(10)) {
      case 0:
        plan.Run("ReadDevice", [&] { return Of(chip.ReadDevice()); });
        break;
      case 1:
      case 2: {
        const auto config = static_cast<std::uint8_t>(random.Below(kProgrammableConfigBits + 1));
        plan.Run("ProgramDevice", [&] { return Of(chip.ProgramDevice(config)); },
                 {.config = static_cast<std::uint8_t>(config | partBit), .trim = std::nullopt});
        break;
      }
      case 3:
        plan.Run("TrimRead", [&] { return Of(chip.TrimRead()); });
        break;
      case 4:
      case 5: {
        const int value = random.Below(255) - 127;
        // A part without the capacitor keeps its trim register as it is.
        PlanRunner::Programs programs;
        if (options.internalCap) programs.trim = static_cast<std::uint8_t>(value + 127);
        plan.Run("TrimProgram", [&] { return Of(chip.TrimProgram(value)); }, programs);
        break;
      }
      case 6: {
        const int power = random.Chance(0.75) ? 1 : 0;  // mostly on, so the chip has work
        plan.Run("SetPower(" + std::to_string(power) + ")", [&] { return Of(chip.SetPower(power)); });
        break;
      }
      case 7:
        plan.Run("SetResetB/SetTrigB", [&] {
          Outcome<> both = chip.SetResetB(level);
          both.Absorb(chip.SetTrigB(1 - level));
          return Of(both);
        });
        break;
      case 8:
        plan.Run("SetTrigB(" + std::to_string(level) + ")", [&] { return Of(chip.SetTrigB(level)); });
        break;
      default:
        plan.Run("NegPulse", [&] { return Of(chip.NegPulse()); });
        break;
    }
  }
  plan.Run("close", [&] { return Of(session.Close()); });
  plan.Finish();
  return plan.Result();
}

}  // namespace quillon::test
