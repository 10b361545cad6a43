#include "chip/timer_chip.h"

#include <utility>

#include "chip/chip_messages.h"
#include "chip/trim_text.h"

namespace quillon {
namespace {

// The second part of an operation after the first: messages in order.
BusReport Then(BusReport first, BusReport later) {
  first.notices.Append(later.notices);
  first.refusedCalls += later.refusedCalls;
  if (later.failure) first.failure = std::move(later.failure);
  first.linkDown = later.linkDown;
  return first;
}

}  // namespace

void TimerChip::PulseReset() {
  pins_.SetResetB(0);
  pins_.SetResetB(1);
}

// Every programming: one write frame, 1 ms, a Reset-B pulse, the end of the
// wait cursor, then 5 ms before the caller reads the register back.
void TimerChip::WriteRegister(int registerAddress, int data, WaitCursorScope& busy) {
  frames_.WriteFrame(registerAddress, kOpcodeWrite, data);
  pins_.SleepMs(1);
  PulseReset();
  busy.End();
  pins_.SleepMs(5);
}

RegisterRead TimerChip::ReadAgreed(int registerAddress) {
  RegisterRead read;
  std::optional<std::uint8_t> previous;  // the first read has nothing to agree with
  for (int attempt = 0; attempt < kMaxReadAttempts; ++attempt) {
    pins_.SleepMs(kReadPauseMs);
    read.byte = frames_.ReadFrame(registerAddress, kOpcodeRead);
    ++read.reads;
    read.agreed = previous == read.byte;
    if (read.agreed) break;
    previous = read.byte;
  }
  return read;
}

std::optional<RegisterRead> TimerChip::ReadConfig() {
  WaitCursorScope busy(cursor_);
  const RegisterRead read = ReadAgreed(kConfigRegister);
  if (pins_.LinkFailed()) return std::nullopt;
  PulseReset();
  if (pins_.LinkFailed()) return std::nullopt;
  return read;
}

Outcome<std::optional<RegisterRead>> TimerChip::ReadDevice() {
  if (pins_.Levels().PowerOn == 0) {
    return Conclude<std::optional<RegisterRead>>(Result::PowerOff, std::nullopt, pins_.TakeReport(), kPowerOffMessage);
  }
  std::optional<RegisterRead> read = ReadConfig();
  return Conclude(Result::Done, std::move(read), pins_.TakeReport());
}

Outcome<ConfigProgramming> TimerChip::ProgramDevice(std::uint8_t config) {
  ConfigProgramming programming{config, std::nullopt};
  if (pins_.Levels().PowerOn == 0) {
    return Conclude(Result::PowerOff, programming, pins_.TakeReport(), kPowerOffMessage);
  }
  {
    WaitCursorScope busy(cursor_);
    WriteRegister(kConfigRegister, config, busy);
  }
  if (!pins_.LinkFailed()) programming.readBack = ReadConfig();
  // Bit 7 tells the part type and never takes part; bit 6 does.
  const bool differs = programming.readBack && (programming.readBack->byte & 0x7F) != config;
  return Conclude(differs ? Result::VerifyFailed : Result::Done, programming, pins_.TakeReport(),
                  differs ? kVerifyFailedMessage : nullptr);
}

RegisterRead TimerChip::ReadTrim() {
  WaitCursorScope busy(cursor_);
  return ReadAgreed(kTrimRegister);
}

Outcome<std::optional<RegisterRead>> TimerChip::TrimRead() {
  RegisterRead read = ReadTrim();
  std::optional<RegisterRead> value;
  if (!pins_.LinkFailed()) value = read;
  return Conclude(Result::Done, value, pins_.TakeReport());
}

Outcome<TrimProgramming> TimerChip::TrimProgram(int value) {
  return TrimProgramCode(static_cast<std::uint8_t>(TrimCodeOf(ClampTrim(value))));
}

Outcome<TrimProgramming> TimerChip::TrimProgramCode(std::uint8_t code) {
  TrimProgramming programming;
  programming.value = TrimValueOf(code);
  programming.code = code;

  WaitCursorScope busy(cursor_);
  pins_.SleepMs(1);
  const std::uint8_t config = frames_.ReadFrame(kConfigRegister, kOpcodeRead);
  pins_.SleepMs(1);
  // A failed sample repeats the level before it: a part check that missed
  // a bit cannot tell the part, and writing on its strength is unsafe.
  BusReport check = pins_.TakeReport();
  if (check.linkDown || check.refusedCalls > 0) return Conclude(Result::Done, programming, std::move(check));
  programming.internalCap = (config & 0x80) != 0;
  if (!*programming.internalCap) {
    busy.End();
    return Conclude(Result::NoInternalCap, programming, std::move(check), kNoInternalCapMessage);
  }
  WriteRegister(kTrimRegister, programming.code, busy);
  if (!pins_.LinkFailed()) programming.readBack = ReadTrim();
  const bool differs = programming.readBack && programming.readBack->byte != programming.code;
  return Conclude(differs ? Result::VerifyFailed : Result::Done, programming, Then(std::move(check), pins_.TakeReport()),
                  differs ? kVerifyFailedMessage : nullptr);
}

Outcome<> TimerChip::Pin(void (PinDriver::*set)(int), int level) {
  (pins_.*set)(level);
  return Conclude(Result::Done, std::monostate{}, pins_.TakeReport());
}

Outcome<> TimerChip::SetPower(int level) { return Pin(&PinDriver::SetPower, level); }
Outcome<> TimerChip::SetResetB(int level) { return Pin(&PinDriver::SetResetB, level); }
Outcome<> TimerChip::SetTrigB(int level) { return Pin(&PinDriver::SetTrigB, level); }

Outcome<> TimerChip::NegPulse() {
  pins_.SetTrigB(0);
  pins_.SetTrigB(1);
  return Conclude(Result::Done, std::monostate{}, pins_.TakeReport());
}

}  // namespace quillon
