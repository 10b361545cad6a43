#include "python/kit_session.h"

#include <system_error>
#include <utility>

#include "chip/chip_messages.h"
#include "chip/settings_file.h"
#include "chip/trim_text.h"
#include "python/step_failure.h"

namespace quillon::python {
namespace {

std::unique_ptr<Clock> MakeClock(bool noWait) {
  if (noWait) return std::make_unique<ManualClock>();
  return std::make_unique<SteadyClock>();
}

StepResult Failed(Failure failure, std::string error) {
  StepResult result;
  result.failure = failure;
  result.error = std::move(error);
  return result;
}

std::string Hex(int byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[(byte >> 4) & 0xF] + kDigits[byte & 0xF];
}

}  // namespace

KitSession::KitSession(KitOptions options, bool noWait, bool strict)
    : options_(std::move(options)), strict_(strict), clock_(MakeClock(noWait)) {}

KitSession::~KitSession() {
  // A script that never closed its kit still leaves the supply off.
  if (state_ == State::Open) kit_->Close();
}

bool KitSession::IsOpen() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Open;
}

StepResult KitSession::Open() {
  std::lock_guard lock(mutex_);
  if (state_ != State::Fresh) {
    return Failed(Failure::NotOpen, "this kit has been opened before; make a new quillon.Kit for a new session");
  }
  state_ = State::Closed;  // whatever happens below, once only
  made_ = MakeDriver(options_, *clock_);
  if (!made_.driver) return Failed(made_.badTrace ? Failure::BadArgument : Failure::Unreachable, made_.error);
  kit_ = std::make_unique<Kit>(*made_.driver, *clock_);
  const Outcome<> open = kit_->Open(options_.kit);
  StepResult result;
  if (!Take(result, open)) {
    kit_->Close();
    Release();
    return result;
  }
  state_ = State::Open;
  return result;
}

StepResult KitSession::Close() {
  std::lock_guard lock(mutex_);
  StepResult result;
  if (state_ != State::Open) return result;
  state_ = State::Closed;
  const Outcome<> close = kit_->Close();
  // Shutting down is all bus writes: only one that fails now fails the
  // close (a link lost before has been reported by its own step).
  if (close.linkFailure) {
    Take(result, close);
  } else {
    result.notices = close.notices;
    result.refusedCalls = close.refusedCalls;
  }
  Release();
  return result;
}

void KitSession::Release() {
  // The device goes back to its driver, so this process can open it again.
  if (kit_) kit_->ReleaseDevice();
  if (made_.sim != nullptr) {
    closedSim_ = Snapshot(*made_.sim);
    closedSim_->open = false;
  }
  kit_.reset();
  made_ = MadeDriver{};
}

bool KitSession::Running(StepResult& result) const {
  if (state_ == State::Open) return true;
  result.failure = Failure::NotOpen;
  result.error = state_ == State::Fresh ? "the kit is not open: use 'with quillon.Kit(...) as kit:' or kit.open()"
                                        : "the kit is closed; make a new quillon.Kit for a new session";
  return false;
}

template <typename Value>
bool KitSession::Take(StepResult& result, const Outcome<Value>& outcome) {
  result.notices.Append(outcome.notices);
  result.refusedCalls += outcome.refusedCalls;
  const StepFailure failure = FailureOf(outcome.result, outcome.notices, outcome.linkFailure, *kit_, strict_);
  if (failure.kind == Failure::None) return true;
  result.failure = failure.kind;
  result.error = failure.error;
  return false;
}

template <typename Value>
bool KitSession::TakeProgramming(StepResult& result, const Outcome<Value>& outcome) {
  if (Take(result, outcome)) return true;
  if (outcome.result != Result::VerifyFailed) return false;
  // The caller words the verdict with what was written and read back.
  result.failure = Failure::None;
  result.error.clear();
  return true;
}

bool KitSession::Settled(StepResult& result, const std::optional<RegisterRead>& read) {
  if (!read) {
    // Went on past a refused call without getting what it was after.
    result.failure = Failure::Unreachable;
    result.error = RefusedText(result.notices);
    return false;
  }
  if (read->agreed) return true;
  result.failure = Failure::Unreachable;
  result.error = "the chip's answer did not settle (" + std::to_string(read->reads) +
                 " reads, no two in a row alike); the chip could not be reached";
  return false;
}

bool KitSession::EnsureSupply(StepResult& result) {
  if (kit_->Chip().Levels().PowerOn != 0) return true;
  return Take(result, kit_->Chip().SetPower(1));
}

bool KitSession::ReadConfig(StepResult& result) {
  const auto outcome = kit_->Chip().ReadDevice();
  if (!Take(result, outcome) || !Settled(result, outcome.value)) return false;
  result.config = *outcome.value;
  internalCap_ = (outcome.value->byte & kPartBit) != 0;
  return true;
}

StepResult KitSession::Read() {
  std::lock_guard lock(mutex_);
  StepResult result;
  if (Running(result) && EnsureSupply(result)) ReadConfig(result);
  return result;
}

bool KitSession::ProgramConfig(const ConfigRegister& target, StepResult& result) {
  const std::uint8_t programmed = target.Encode();
  result.programmed = programmed;
  const auto outcome = kit_->Chip().ProgramDevice(programmed);
  if (!TakeProgramming(result, outcome) || !Settled(result, outcome.value.readBack)) return false;
  result.config = *outcome.value.readBack;
  internalCap_ = (result.config->byte & kPartBit) != 0;
  // A refused call turns the result into BusRefused; the verdict is in the messages.
  if (outcome.notices.CountOf(kVerifyFailedMessage) == 0) return true;
  result.failure = Failure::VerifyFailed;
  result.error = std::string(kVerifyFailedMessage) + " (programmed " + Hex(programmed) + ", read back " +
                 Hex(result.config->byte) + ")";
  return false;
}

StepResult KitSession::Program(const FieldChoice& fields) {
  std::lock_guard lock(mutex_);
  StepResult result;
  if (!Running(result) || !EnsureSupply(result)) return result;
  ConfigRegister target;
  if (!fields.All()) {
    // The fields not named keep what the chip holds.
    if (!ReadConfig(result)) return result;
    target = ConfigRegister::Decode(result.config->byte);
    result.config.reset();
  }
  target.counter = fields.counter.value_or(target.counter);
  target.mode = fields.mode.value_or(target.mode);
  target.power = fields.power.value_or(target.power);
  target.trip = fields.trip.value_or(target.trip);
  ProgramConfig(target, result);
  return result;
}

void KitSession::ProgramTrim(int value, StepResult& result) {
  result.trimProgrammed = value;
  const auto outcome = kit_->Chip().TrimProgram(value);
  if (outcome.value.internalCap) internalCap_ = *outcome.value.internalCap;
  if (!TakeProgramming(result, outcome) || !Settled(result, outcome.value.readBack)) return;
  result.trim = TrimValueOf(outcome.value.readBack->byte);
  if (outcome.notices.CountOf(kVerifyFailedMessage) == 0) return;
  result.failure = Failure::VerifyFailed;
  result.error = std::string(kVerifyFailedMessage) + " (trim programmed " + std::to_string(value) + ", read back " +
                 std::to_string(*result.trim) + ")";
}

StepResult KitSession::TrimProgram(int value) {
  std::lock_guard lock(mutex_);
  StepResult result;
  if (value < kTrimMin || value > kTrimMax) {
    return Failed(Failure::BadArgument, "trim_program: " + std::to_string(value) + " is outside -127..127");
  }
  if (Running(result) && EnsureSupply(result)) ProgramTrim(value, result);
  return result;
}

StepResult KitSession::TrimRead() {
  std::lock_guard lock(mutex_);
  StepResult result;
  if (!Running(result) || !EnsureSupply(result)) return result;
  // Only a part with the capacitor has a trim to read: ask the part once.
  if (!internalCap_) {
    if (!ReadConfig(result)) return result;
    result.config.reset();
  }
  if (!*internalCap_) {
    const StepFailure failure = FailureOf(Result::NoInternalCap, {}, std::nullopt, *kit_, strict_);
    result.failure = failure.kind;
    result.error = failure.error;
    return result;
  }
  const auto outcome = kit_->Chip().TrimRead();
  if (!Take(result, outcome) || !Settled(result, outcome.value)) return result;
  result.trim = TrimValueOf(outcome.value->byte);
  return result;
}

StepResult KitSession::Pin(Outcome<> (TimerChip::*set)(int), int level) {
  std::lock_guard lock(mutex_);
  StepResult result;
  if (Running(result)) Take(result, (kit_->Chip().*set)(level));
  return result;
}

StepResult KitSession::Power(bool on) { return Pin(&TimerChip::SetPower, on ? 1 : 0); }
StepResult KitSession::Reset(int level) { return Pin(&TimerChip::SetResetB, level); }
StepResult KitSession::Trig(int level) { return Pin(&TimerChip::SetTrigB, level); }

StepResult KitSession::Pulse() {
  std::lock_guard lock(mutex_);
  StepResult result;
  if (Running(result)) Take(result, kit_->Chip().NegPulse());
  return result;
}

StepResult KitSession::Save(const std::string& path) {
  std::lock_guard lock(mutex_);
  StepResult result;
  if (!Running(result) || !EnsureSupply(result) || !ReadConfig(result)) return result;
  ChipSettings settings{ConfigRegister::Decode(result.config->byte), true, std::nullopt};
  if (*internalCap_) {
    const auto trim = kit_->Chip().TrimRead();
    if (!Take(result, trim) || !Settled(result, trim.value)) return result;
    result.trim = settings.trim = TrimValueOf(trim.value->byte);
  }
  std::string error;
  if (!SaveSettingsFile(path, settings, error)) {  // written beside, renamed over it when complete
    result.failure = Failure::BadSettings;
    result.error = "save: " + error;
  }
  return result;
}

StepResult KitSession::ProgramFrom(const std::string& path) {
  // The file first: a bad one touches no kit.
  const SettingsParse parsed = LoadSettingsFile(path);
  if (!parsed.settings) return Failed(Failure::BadSettings, "program_from: " + parsed.error);

  std::lock_guard lock(mutex_);
  StepResult result;
  if (!Running(result) || !EnsureSupply(result) || !ProgramConfig(parsed.settings->config, result)) return result;
  if (!parsed.settings->trim) return result;
  if (!*internalCap_) {
    result.trimSkipped = true;
    return result;
  }
  ProgramTrim(*parsed.settings->trim, result);
  return result;
}

SimSnapshot KitSession::Snapshot(const SimKit& sim) {
  SimSnapshot snapshot;
  snapshot.serial = sim.Serial();
  snapshot.open = sim.IsOpen();
  snapshot.bitBang = sim.BitBang();
  snapshot.powered = sim.Powered();
  snapshot.config = sim.Config();
  snapshot.trim = TrimValueOf(sim.Trim());
  snapshot.reset = sim.ResetLevel();
  snapshot.trig = sim.TrigLevel();
  snapshot.writes = sim.Counts().writes;
  return snapshot;
}

std::optional<SimSnapshot> KitSession::SimState() const {
  std::lock_guard lock(mutex_);
  if (closedSim_) return closedSim_;
  if (made_.sim == nullptr) return std::nullopt;
  return Snapshot(*made_.sim);
}

}  // namespace quillon::python
