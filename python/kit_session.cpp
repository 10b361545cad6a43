#include "python/kit_session.h"

#include <system_error>
#include <utility>

#include "link/file_names.h"
#include "link/printable_text.h"
#include "chip/settings_file.h"
#include "chip/trim_text.h"
#include "python/step_failure.h"

namespace quillon::python {
namespace {

std::unique_ptr<Clock> MakeClock(bool noWait) {
  if (noWait) return std::make_unique<ManualClock>();
  return std::make_unique<SteadyClock>();
}

StepResult Failed(StepFailureKind kind, std::string error) {
  StepResult result;
  result.failure = {kind, std::move(error)};
  return result;
}

// An open or a close as a step: its messages and its failure.
StepResult AsStep(const Outcome<>& outcome, Kit& kit, bool strict) {
  StepResult values;
  values.notices = outcome.notices;
  values.refusedCalls = outcome.refusedCalls;
  values.failure = FailureOf(outcome, kit, strict);
  return values;
}

// A dry run's program or trim gives what it would write, as if read back.
StepResult AsWritten(StepResult result) {
  if (!result.dryRun || result.Failed()) return result;
  if (result.programmed && result.config) {
    result.config->byte = static_cast<std::uint8_t>((*result.programmed & 0x7F) | (result.config->byte & 0x80));
  }
  if (result.trimProgrammed) result.trim = result.trimProgrammed;
  return result;
}

PinStep PinLevel(Pin pin, int level) { return {pin, level == 0 ? PinAction::Low : PinAction::High}; }

}  // namespace

KitSession::KitSession(KitOptions options, bool noWait, bool strict)
    : options_(std::move(options)), strict_(strict), clock_(MakeClock(noWait)) {}

KitSession::KitSession(::quillon::KitSession& bench, KitOptions options)
    : options_(std::move(options)), strict_(true), bench_(&bench), benchKit_(true), state_(State::Open) {}

KitSession::~KitSession() {
  // A script that never closed its kit still leaves the supply off.
  if (state_ == State::Open && kit_) kit_->Close();
}

void KitSession::Detach() {
  std::lock_guard lock(mutex_);
  bench_ = nullptr;
  state_ = State::Closed;
}

bool KitSession::IsOpen() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Open;
}

StepResult KitSession::Open() {
  std::lock_guard lock(mutex_);
  if (state_ != State::Fresh) {
    return Failed(StepFailureKind::NotOpen, "this kit has been opened before; make a new quillon.Kit for a new session");
  }
  state_ = State::Closed;  // whatever happens below, once only
  made_ = MakeDriver(options_, *clock_);
  if (!made_.driver) return Failed(made_.badTrace ? StepFailureKind::Usage : StepFailureKind::NotOpened, made_.error);
  kit_ = std::make_unique<Kit>(*made_.driver, *clock_);
  steps_ = std::make_unique<KitSteps>(*kit_, strict_);
  const Outcome<> open = kit_->Open(options_.kit);
  StepResult result = WithLibraryMessages(AsStep(open, *kit_, strict_));
  if (result.Failed()) {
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
  if (state_ != State::Open || benchKit_) return result;
  state_ = State::Closed;
  const Outcome<> close = kit_->Close();
  // What the close itself did: a write that fails now fails it, and so,
  // on a strict kit, does a call the kit refused; a link lost before has
  // been reported by its own step.
  if (close.linkFailure || (strict_ && close.refusedCalls > 0)) {
    result = AsStep(close, *kit_, strict_);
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
  steps_.reset();
  kit_.reset();
  made_ = MadeDriver{};
}

bool KitSession::Running(StepResult& result) const {
  if (state_ == State::Open) return true;
  if (benchKit_) {
    result.failure = {StepFailureKind::NotOpen,
                      "this kit's part of the bench is over: run_all closed it when the function returned"};
    return false;
  }
  result.failure = {StepFailureKind::NotOpen,
                    state_ == State::Fresh ? "the kit is not open: use 'with quillon.Kit(...) as kit:' or kit.open()"
                                           : "the kit is closed; make a new quillon.Kit for a new session"};
  return false;
}

template <typename Steps>
StepResult KitSession::OnKit(Steps steps, const Step& step) {
  std::lock_guard lock(mutex_);
  StepResult result;
  if (!Running(result)) return result;
  if (bench_ != nullptr) return AsWritten(bench_->Run(step));
  return WithLibraryMessages(steps(*steps_));
}

StepResult KitSession::Read() {
  return OnKit([](KitSteps& steps) { return steps.Read(); }, ReadStep{});
}

StepResult KitSession::Program(const FieldChoice& fields) {
  ProgramStep program;
  program.counter = fields.counter;
  program.mode = fields.mode;
  program.power = fields.power;
  program.trip = fields.trip;
  return OnKit([&fields](KitSteps& steps) { return steps.Program(fields); }, program);
}

StepResult KitSession::TrimProgram(int value) {
  if (value < kTrimMin || value > kTrimMax) {
    return Failed(StepFailureKind::Usage, "trim_program: " + std::to_string(value) + " is outside -127..127");
  }
  return OnKit([value](KitSteps& steps) { return steps.TrimProgram(value); }, TrimStep{value});
}

StepResult KitSession::TrimRead() {
  return OnKit([](KitSteps& steps) { return steps.TrimRead(); }, TrimReadStep{});
}

StepResult KitSession::Power(bool on) {
  return OnKit([on](KitSteps& steps) { return steps.Power(on); }, PowerStep{on});
}

StepResult KitSession::Reset(int level) {
  return OnKit([level](KitSteps& steps) { return steps.Reset(level); }, PinLevel(Pin::ResetB, level));
}

StepResult KitSession::Trig(int level) {
  return OnKit([level](KitSteps& steps) { return steps.Trig(level); }, PinLevel(Pin::TrigB, level));
}

StepResult KitSession::Pulse() {
  return OnKit([](KitSteps& steps) { return steps.Pulse(); }, PinStep{Pin::TrigB, PinAction::Pulse});
}

std::string KitSession::TraceClash(const char* step, const std::string& path, const char* advice) const {
  if (options_.tracePath.empty() || !SameFile(path, options_.tracePath)) return {};
  return std::string(step) + ": \"" + PrintableText(path) + "\" is the trace file of this kit (trace \"" +
         PrintableText(options_.tracePath) + "\"); " + advice;
}

StepResult KitSession::Save(const std::string& path) {
  // Before the kit is touched: the trace stays the trace.
  if (std::string clash = TraceClash("save", path, "give one of them another name"); !clash.empty()) {
    return Failed(StepFailureKind::Usage, std::move(clash));
  }
  ReadStep read;
  read.savePath = path;
  return OnKit(
      [&path](KitSteps& steps) {
        StepResult values = steps.ReadSettings();
        std::string error;
        // Written beside, renamed over it when complete.
        if (!values.Failed() && !SaveSettingsFile(path, *values.settings, error)) {
          values.failure = {StepFailureKind::SettingsFile, "save: " + error};
        }
        return values;
      },
      read);
}

StepResult KitSession::ProgramFrom(const std::string& path, bool configOnly) {
  if (std::string clash =
          TraceClash("program_from", path, "a session never reads the file it writes: name another file");
      !clash.empty()) {
    return Failed(StepFailureKind::Usage, std::move(clash));
  }
  // The file first: a bad one touches no kit.
  const SettingsParse parsed = LoadSettingsFile(path);
  if (!parsed.settings) return Failed(StepFailureKind::SettingsFile, "program_from: " + parsed.error);
  const SettingsScope scope = configOnly ? SettingsScope::ConfigOnly : SettingsScope::Whole;
  ProgramStep program;
  program.from = parsed.settings;
  program.fromPath = path;
  program.configOnly = configOnly;
  return OnKit([&parsed, &path, scope](KitSteps& steps) {
    StepResult values = steps.ProgramSettings(*parsed.settings, scope);
    if (values.failure.kind == StepFailureKind::PartDiffers) {
      values.failure.text = PartDiffersText(values.fields, "\"" + PrintableText(path) + "\"") + "; " +
                            (ConfigurationDiffers(values.fields)
                                 ? "program_from(path, config_only=True) writes the file's configuration alone, "
                                   "without its trim"
                                 : "the chip holds the file's configuration already");
    }
    return values;
  }, program);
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
