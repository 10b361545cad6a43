#pragma once
// What one operation on a kit did, as one value: its result, what it read,
// the messages for the user in the order they came (each once, with how
// often), and when the link ended during it, the driver's own words.
//
// A result of Done means every bus call went through and the operation did
// what it was asked. An operation that went on past a refused bit-mode
// setting or pin read is BusRefused, whatever it read: what it read is not
// to be trusted, and no front end has to remember to check for it.

#include <optional>
#include <variant>

#include "link/notices.h"
#include "link/pin_driver.h"

namespace quillon {

enum class Result {
  Done,           // did what it was asked; every bus call went through
  BusRefused,     // went on past a bit-mode setting or pin read the kit refused
  PowerOff,       // the supply is off: nothing was done
  VerifyFailed,   // the register read back differs from what was programmed
  NoInternalCap,  // trim programming on a part without the 'C' suffix: nothing written
  NotBound,       // the driver or one of its entry points is missing
  NotOpened,      // the kit could not be opened
  LinkFailed,     // a bus write failed (now or before): the link is gone
};

template <typename Value = std::monostate>
struct Outcome {
  Result result = Result::Done;
  Value value{};
  Notices notices;
  int refusedCalls = 0;                     // bit-mode settings and pin reads the kit refused
  std::optional<LinkFailure> linkFailure;   // set by the operation during which a write failed

  bool Succeeded() const { return result == Result::Done; }
  bool LinkDown() const { return result == Result::LinkFailed; }

  // Adds a later part of the same sequence (the start-up's bind, open and
  // link start): its messages after these, and the graver result.
  template <typename Other>
  void Absorb(const Outcome<Other>& later) {
    notices.Append(later.notices);
    refusedCalls += later.refusedCalls;
    if (later.linkFailure) linkFailure = later.linkFailure;
    if (Gravity(later.result) > Gravity(result)) result = later.result;
  }

 private:
  static int Gravity(Result r) {
    switch (r) {
      case Result::Done: return 0;
      case Result::PowerOff:
      case Result::VerifyFailed:
      case Result::NoInternalCap: return 1;
      case Result::BusRefused: return 2;
      case Result::NotBound: return 3;
      case Result::NotOpened: return 4;
      case Result::LinkFailed: return 5;
    }
    return 5;
  }
};

// The outcome of an operation from its own verdict and what its bus calls
// came to: a link that ended wins, then a refused call, then the verdict.
// The operation's own message (if any) comes after the bus's messages.
template <typename Value>
Outcome<Value> Conclude(Result own, Value value, BusReport bus, const char* ownMessage = nullptr) {
  Outcome<Value> outcome;
  outcome.value = std::move(value);
  outcome.notices = std::move(bus.notices);
  outcome.refusedCalls = bus.refusedCalls;
  outcome.linkFailure = std::move(bus.failure);
  if (bus.linkDown) {
    outcome.result = Result::LinkFailed;
    return outcome;
  }
  if (ownMessage != nullptr) outcome.notices.Add(ownMessage);
  outcome.result = bus.refusedCalls > 0 ? Result::BusRefused : own;
  return outcome;
}

}  // namespace quillon
