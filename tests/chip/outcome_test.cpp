// Every operation of a kit returns one outcome, and the outcome tells the
// whole story: a refused bit-mode setting or pin read is never a success,
// its message comes once with the number of refusals, a failed write ends
// the link with the driver's own words, and an operation's own verdict
// (supply off, no internal capacitor, read-back differs) keeps its message
// behind the bus's.

#include "chip/outcome.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chip/kit.h"
#include "sim/sim_kit.h"
#include "tests/support/outcome_print.h"

namespace quillon::test {
namespace {

constexpr const char* kBitModeRefused = "Could not enable Bit-Bang mode.";
constexpr const char* kPinReadRefused = "Error reading data bus in Bit-Bang mode.";
constexpr const char* kWriteFailed = "Error writing data to target.";
constexpr const char* kVerifyFailed = "Read data not equal Program data!";

Notice Once(const char* text, int count = 1) { return Notice{Message{text, ""}, count}; }

// What an outcome says, whatever its value.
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

// Every operation a user runs on a kit, as a front end calls it.
struct Operation {
  const char* name;
  std::function<Said(Kit&)> run;
  bool reads;                // samples the sense line
  const char* ownMessage;    // the verdict it may add behind the bus's messages
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> operations = {
      {"Open", [](Kit& k) { return Of(k.Open()); }, false, nullptr},
      {"ReadDevice", [](Kit& k) { return Of(k.Chip().ReadDevice()); }, true, nullptr},
      {"ProgramDevice", [](Kit& k) { return Of(k.Chip().ProgramDevice(0x2B)); }, true, kVerifyFailed},
      {"TrimRead", [](Kit& k) { return Of(k.Chip().TrimRead()); }, true, nullptr},
      {"TrimProgram", [](Kit& k) { return Of(k.Chip().TrimProgram(-12)); }, true, kVerifyFailed},
      {"SetPower", [](Kit& k) { return Of(k.Chip().SetPower(1)); }, false, nullptr},
      {"SetResetB", [](Kit& k) { return Of(k.Chip().SetResetB(0)); }, false, nullptr},
      {"SetTrigB", [](Kit& k) { return Of(k.Chip().SetTrigB(0)); }, false, nullptr},
      {"NegPulse", [](Kit& k) { return Of(k.Chip().NegPulse()); }, false, nullptr},
      {"Close", [](Kit& k) { return Of(k.Close()); }, false, nullptr},
  };
  return operations;
}

// A session on a simulated ZT7410C with the given board faults.
struct Session {
  explicit Session(const FaultPlan& faults, SimKitOptions options = {.internalCap = true, .config = 0x05})
      : sim(With(std::move(options), faults), clock) {}

  // The kit opened and the supply on, unless the operation is the opening.
  void Before(const Operation& operation) {
    if (std::string(operation.name) == "Open") return;
    kit.Open();
    kit.Chip().SetPower(1);
  }
  int Injected() const { return sim.Faults() != nullptr ? sim.Faults()->Injected() : 0; }
  // Every call that reached the board, and every one the faults refused.
  long long Traffic() const {
    const SimKitCounts& c = sim.Counts();
    return c.writes + c.bitModes + c.pinReads + c.purges + c.reads + Injected();
  }

  ManualClock clock;
  SimKit sim;
  Kit kit{sim, clock};

 private:
  static SimKitOptions With(SimKitOptions options, const FaultPlan& faults) {
    options.faults = faults;
    return options;
  }
};

struct Refusals {
  const char* name;
  FaultPlan faults;
  const char* message;   // what each refusal says; nullptr: a healthy kit
  bool everyCall;        // every call of its kind refused
  bool readsOnly;        // only the operations that read make such calls
};

FaultPlan BitModes(CallFaults faults) { return FaultPlan{.seed = 11, .bitModes = faults}; }
FaultPlan PinReads(CallFaults faults) { return FaultPlan{.seed = 5, .pinReads = faults}; }

const Refusals kRefusals[] = {
    {"healthy", {}, nullptr, false, false},
    {"every bit-mode setting refused", BitModes({.always = true}), kBitModeRefused, true, false},
    {"bit-mode settings refused now and then", BitModes({.probability = 0.3}), kBitModeRefused, false, false},
    {"every pin read refused", PinReads({.always = true}), kPinReadRefused, true, true},
    {"pin reads refused now and then", PinReads({.probability = 0.25}), kPinReadRefused, false, true},
};

// The outcome of each operation against the refusals the board made while
// it ran: none, Done and nothing to tell; some, never Done, as many counted
// as were made, and their message once with that count, first.
TEST(OutcomeOfEveryOperation, CountsTheRefusalsItMetAndIsNeverDoneAfterOne) {
  for (const Refusals& r : kRefusals) {
    for (const Operation& op : Operations()) {
      SCOPED_TRACE(std::string(r.name) + ", " + op.name);
      Session s(r.faults);
      s.Before(op);
      const int before = s.Injected();
      const Said said = op.run(s.kit);
      const int refused = s.Injected() - before;

      if (r.everyCall && (op.reads || !r.readsOnly)) {
        EXPECT_GT(refused, 0) << "the plan did not bite";
      }
      EXPECT_EQ(said.refusedCalls, refused);
      EXPECT_FALSE(said.linkFailure.has_value());
      if (refused == 0) {
        EXPECT_EQ(said.result, Result::Done);
        EXPECT_TRUE(said.notices.Empty()) << said.notices.Texts().front();
        continue;
      }
      EXPECT_EQ(said.result, Result::BusRefused);
      ASSERT_FALSE(said.notices.Empty());
      EXPECT_EQ(said.notices.List()[0], Once(r.message, refused));
      // Behind it at most the operation's own verdict, once.
      for (std::size_t i = 1; i < said.notices.List().size(); ++i) {
        ASSERT_NE(op.ownMessage, nullptr) << said.notices.List()[i].message.text;
        EXPECT_EQ(said.notices.List()[i], Once(op.ownMessage));
      }
    }
  }
}

// A write failing in the middle of an operation ends it with LinkFailed, the
// failure in the driver's own words and its message once; every later
// operation says LinkFailed with nothing to tell and reaches nothing.
TEST(OutcomeOfEveryOperation, AFailedWriteEndsTheLinkOnceAndForAll) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    // Where the operation's writes lie on a healthy kit.
    Session healthy(FaultPlan{});
    healthy.Before(op);
    const int first = healthy.sim.Counts().writes + 1;
    op.run(healthy.kit);
    const int writes = healthy.sim.Counts().writes + 1 - first;
    ASSERT_GT(writes, 0);

    const int failing = first + writes / 2;
    Session s(FaultPlan{.writes = {.at = failing}});
    s.Before(op);
    const Said said = op.run(s.kit);
    EXPECT_EQ(said.result, Result::LinkFailed);
    EXPECT_TRUE(s.kit.LinkFailed());
    ASSERT_TRUE(said.linkFailure.has_value());
    EXPECT_EQ(said.linkFailure->message, "Error writing data to target.");
    EXPECT_EQ(said.linkFailure->driver.text, "FT_Write failed (injected, call " + std::to_string(failing) + ")");
    EXPECT_EQ(said.linkFailure->driver.code, static_cast<int>(FT_IO_ERROR));
    EXPECT_EQ(said.notices.List(), std::vector<Notice>{Once(kWriteFailed)});
    EXPECT_EQ(said.refusedCalls, 0);

    for (const Operation& later : Operations()) {
      if (std::string(later.name) == "Open") continue;
      SCOPED_TRACE(std::string("then ") + later.name);
      const long long traffic = s.Traffic();
      const std::int64_t slept = s.clock.SleptMs();
      const Said after = later.run(s.kit);
      EXPECT_EQ(after.result, Result::LinkFailed);
      EXPECT_TRUE(after.notices.Empty()) << after.notices.Texts().front();
      EXPECT_EQ(after.refusedCalls, 0);
      EXPECT_FALSE(after.linkFailure.has_value()) << "the failure belongs to the operation it happened in";
      EXPECT_EQ(s.Traffic(), traffic) << "a bus call after the link ended";
      EXPECT_EQ(s.clock.SleptMs(), slept);
    }
  }
}

// A register that reads back wrong and a refused bit-mode setting on the
// way: the refusal wins the result, and both messages come, the bus's first.
TEST(OutcomeOfEveryOperation, AVerifyFailureBehindARefusalIsBusRefusedWithBothMessages) {
  struct Case {
    const char* name;
    SimKitOptions options;
    int refusedBitMode;  // counted from the operation's first bit-mode setting
    std::function<Said(Kit&)> run;
  };
  // Bit 6 stuck high: 0x2B reads back with bit 6 set. Trim bit 0 stuck
  // low: -12 (code 115) reads back as 114. The trim's refusal falls after its part
  // check (one read frame, 96 settings), which would otherwise stop it.
  const Case cases[] = {
      {"ProgramDevice", {.internalCap = true, .configFaults = {.stuckMask = 0x40, .stuckValue = 0x40}}, 50,
       [](Kit& k) { return Of(k.Chip().ProgramDevice(0x2B)); }},
      {"TrimProgram", {.internalCap = true, .trimFaults = {.stuckMask = 0x01, .stuckValue = 0x00}}, 96 + 20,
       [](Kit& k) { return Of(k.Chip().TrimProgram(-12)); }},
  };
  constexpr int kBitModesBefore = 5 + 1;  // the start sequence and the supply on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(BitModes({.at = kBitModesBefore + c.refusedBitMode}), c.options);
    ASSERT_TRUE(s.kit.Open().Succeeded());
    ASSERT_TRUE(s.kit.Chip().SetPower(1).Succeeded());
    const Said said = c.run(s.kit);
    EXPECT_EQ(said.result, Result::BusRefused);
    EXPECT_EQ(said.refusedCalls, 1);
    EXPECT_EQ(said.notices.List(), (std::vector<Notice>{Once(kBitModeRefused), Once(kVerifyFailed)}));
  }
}

// With the supply off the register operations do nothing at all and say why.
TEST(OutcomeOfEveryOperation, PowerOffTouchesNothingAndSaysSo) {
  Session s(FaultPlan{});
  ASSERT_TRUE(s.kit.Open().Succeeded());
  const long long traffic = s.Traffic();
  const std::int64_t slept = s.clock.SleptMs();

  const auto read = s.kit.Chip().ReadDevice();
  EXPECT_EQ(read.result, Result::PowerOff);
  EXPECT_FALSE(read.value.has_value());
  const auto program = s.kit.Chip().ProgramDevice(0x2B);
  EXPECT_EQ(program.result, Result::PowerOff);
  EXPECT_FALSE(program.value.readBack.has_value());
  for (const Said& said : {Of(read), Of(program)}) {
    EXPECT_EQ(said.notices.List(), std::vector<Notice>{Once("Turn Device Power ON first !")});
    EXPECT_EQ(said.refusedCalls, 0);
  }
  EXPECT_EQ(s.Traffic(), traffic);
  EXPECT_EQ(s.clock.SleptMs(), slept);
  EXPECT_EQ(s.sim.Chip().Stores(), 0);
}

// A ZT7410 has no trim capacitor: the part check reads, nothing is written.
TEST(OutcomeOfEveryOperation, TrimProgramOnAZt7410WritesNothing) {
  Session s(FaultPlan{}, {.internalCap = false, .config = 0x05, .trim = 90});
  ASSERT_TRUE(s.kit.Open().Succeeded());
  ASSERT_TRUE(s.kit.Chip().SetPower(1).Succeeded());
  const int writes = s.sim.Counts().writes;
  const auto trim = s.kit.Chip().TrimProgram(-12);
  EXPECT_EQ(trim.result, Result::NoInternalCap);
  EXPECT_EQ(trim.notices.List(), std::vector<Notice>{Once("Device has no 'C' suffix\r\n for internal CAP.")});
  EXPECT_EQ(trim.refusedCalls, 0);
  EXPECT_EQ(trim.value.internalCap, std::optional<bool>(false));
  EXPECT_FALSE(trim.value.readBack.has_value());
  EXPECT_EQ(s.sim.Counts().writes - writes, 148) << "the part check's read frame and no more";
  EXPECT_EQ(s.sim.Chip().Stores(), 0);
  EXPECT_EQ(s.sim.Trim(), 90);
}

// The start sequence makes five bit-mode settings: refused, they are one
// message counted five times, not five messages.
TEST(OutcomeOfEveryOperation, AStartUpRefusingEveryBitModeSaysSoOnceWithTheCount) {
  Session s(BitModes({.always = true}));
  const Outcome<> open = s.kit.Open();
  EXPECT_EQ(open.result, Result::BusRefused);
  EXPECT_EQ(open.refusedCalls, 5);
  EXPECT_EQ(open.notices.List(), std::vector<Notice>{Once("Could not enable Bit-Bang mode.", 5)});
}

}  // namespace
}  // namespace quillon::test
