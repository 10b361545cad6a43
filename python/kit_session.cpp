/*
 * Runs the life of one kit, from fresh to open to closed, under a mutex that also makes steps from
 * several threads take turns. A kit either makes its own driver and session in Open and gives them
 * up in Close, or borrows a bench's session that is already open and must be detached when the
 * bench ends. Most steps are packed into a step value and go through OnKit, while Save has its own
 * path. Problems come back as failures in the StepResult, for the binding to raise. The backup
 * path and the simulated kit's last state are kept for reading after the close.
 */
#include "python/kit_session.h"

#include <system_error>
#include <utility>

#include "chip/backup_file.h"
#include "link/file_names.h"
#include "link/printable_text.h"
#include "chip/settings_file.h"
#include "chip/trim_text.h"
#include "python/step_failure.h"

namespace quillon::python {
namespace {

// The manual clock lets the protocol's pauses pass without real time; KitCallOf admits it for the
// sim driver only.
std::unique_ptr<Clock> MakeClock(bool noWait) {
  if (noWait) return std::make_unique<ManualClock>();
  return std::make_unique<SteadyClock>();
}

// For failures found here, before a session has produced a result of its own.
StepResult Failed(StepFailureKind kind, std::string error) {
  StepResult result;
  result.failure = {kind, std::move(error)};
  return result;
}

// A dry run's program or trim gives what it would write, as if read back.
StepResult AsWritten(StepResult result) {
  // Real runs and failed ones pass unchanged, so a failure never shows values as if they had been
  // written.
  if (!result.dryRun || result.Failed()) return result;
  if (result.programmed && result.config) {
    // Bits 0-6 come from the byte to be programmed and bit 7 stays as read: programmed 0x15 over a
    // read 0x83 gives 0x15 | 0x80 = 0x95.
    result.config->byte = static_cast<std::uint8_t>((*result.programmed & 0x7F) | (result.config->byte & 0x80));
  }
  if (result.trimProgrammed) result.trim = result.trimProgrammed;
  return result;
}

// Any level but 0 counts as high; the Python side lets only 0 and 1 through.
PinStep PinLevel(Pin pin, int level) { return {pin, level == 0 ? PinAction::Low : PinAction::High}; }

}  // namespace

// Touches no file and no kit; that waits for Open.
KitSession::KitSession(KitOptions options, bool noWait, bool strict, bool dryRun, std::string backupDir)
    : options_(std::move(options)),
      strict_(strict),
      dryRun_(dryRun),
      backupDir_(std::move(backupDir)),
      clock_(MakeClock(noWait)) {}

// Borrows the bench's session without owning it, so Detach must be called before that session goes
// away. There is no clock or driver of its own, and the kit counts as open from the start.
KitSession::KitSession(::quillon::KitSession& bench, KitOptions options)
    : options_(std::move(options)), strict_(true), bench_(&bench), benchKit_(true), state_(State::Open) {}

// A bench's kit has no own session and is left alone here. The result of this close is dropped, as
// a destructor has nobody to report it to.
KitSession::~KitSession() {
  // A script that never closed its kit still leaves the supply off.
  if (state_ == State::Open && own_) own_->Close();
}

// Copies the backup path while the bench's record can still be reached. Later steps then fail in
// Running instead of following a dead pointer.
void KitSession::Detach() {
  std::lock_guard lock(mutex_);
  if (bench_ != nullptr) backupPath_ = bench_->Record().backup;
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
  // The folder first: a backup that cannot be made touches no kit.
  if (!backupDir_.empty()) {
    if (std::string problem = BackupFolderProblem(backupDir_); !problem.empty()) {
      return Failed(StepFailureKind::SettingsFile, "backup: " + problem);
    }
  }
  made_ = MakeDriver(options_, *clock_);
  // A trace file that cannot be used is the caller's mistake, so it is reported as Usage rather
  // than as a kit that did not open.
  if (!made_.driver) return Failed(made_.badTrace ? StepFailureKind::Usage : StepFailureKind::NotOpened, made_.error);
  SessionSettings settings;
  settings.dryRun = dryRun_;
  settings.realWait = false;  // a script's kit runs no timed step
  settings.backupDir = backupDir_;
  settings.strict = strict_;
  // The session works on the driver and the clock by reference, so both must outlive it; Release
  // keeps to that order.
  own_ = std::make_unique<::quillon::KitSession>(*made_.driver, *clock_, settings, stop_, view_);
  StepResult result = WithLibraryMessages(own_->Open(options_.kit));
  // The script gets the reason opening failed, not the outcome of this clean-up close. The state
  // is already Closed, so the destructor will not close again.
  if (result.Failed()) {
    own_->Close();
    Release();
    return result;
  }
  state_ = State::Open;
  return result;
}

StepResult KitSession::Close() {
  std::lock_guard lock(mutex_);
  // A bench's kit cannot close the session it shares; run_all does that.
  if (state_ != State::Open || benchKit_) return {};
  state_ = State::Closed;
  // What the close itself did: a write that fails now fails it, and so, on
  // a strict kit, does a call the kit refused; a link lost before has been
  // reported by its own step.
  StepResult result = own_->Close();
  Release();
  return result;
}

// Call with the mutex held and after the session's Close. Everything worth keeping is copied out
// first, then the session goes before the driver it refers to.
void KitSession::Release() {
  // The device goes back to its driver, so this process can open it again.
  if (own_) {
    own_->ReleaseDevice();
    backupPath_ = own_->Record().backup;
  }
  if (made_.sim != nullptr) {
    closedSim_ = Snapshot(*made_.sim);
    closedSim_->open = false;
  }
  own_.reset();
  made_ = MadeDriver{};
}

// Call with the mutex held, so the state cannot change between this test and the step.
bool KitSession::Running(StepResult& result) const {
  if (state_ == State::Open) return true;
  // Tests the flag and not the bench pointer, which Detach has already cleared by now.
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

// The lock is held for the whole step, so Close and Detach wait until it has ended.
StepResult KitSession::OnKit(const Step& step) {
  std::lock_guard lock(mutex_);
  StepResult result;
  if (!Running(result)) return result;
  result = WithLibraryMessages(AsWritten(Session()->Run(step)));
  // Copied after a failed step too, since the backup may have been made before the failure.
  backupPath_ = Session()->Record().backup;
  return result;
}

StepResult KitSession::Read() { return OnKit(ReadStep{}); }

StepResult KitSession::Program(const FieldChoice& fields) {
  ProgramStep program;
  program.counter = fields.counter;
  program.mode = fields.mode;
  program.power = fields.power;
  program.trip = fields.trip;
  return OnKit(program);
}

StepResult KitSession::TrimProgram(int value) {
  if (value < kTrimMin || value > kTrimMax) {
    return Failed(StepFailureKind::Usage, "trim_program: " + std::to_string(value) + " is outside -127..127");
  }
  return OnKit(TrimStep{value});
}

StepResult KitSession::TrimRead() { return OnKit(TrimReadStep{}); }

StepResult KitSession::Power(bool on) { return OnKit(PowerStep{on}); }

StepResult KitSession::Reset(int level) { return OnKit(PinLevel(Pin::ResetB, level)); }

StepResult KitSession::Trig(int level) { return OnKit(PinLevel(Pin::TrigB, level)); }

StepResult KitSession::Pulse() { return OnKit(PinStep{Pin::TrigB, PinAction::Pulse}); }

// Empty when there is no trace or the path is another file; otherwise the error text, opening with
// the step's name.
std::string KitSession::TraceClash(const char* step, const std::string& path, const char* advice) const {
  if (options_.tracePath.empty() || !SameFile(path, options_.tracePath)) return {};
  return std::string(step) + ": \"" + Outside(path) + "\" is the trace file of this kit (trace \"" +
         Outside(options_.tracePath) + "\"); " + advice;
}

StepResult KitSession::Save(const std::string& path) {
  // Before the kit is touched: the trace stays the trace.
  if (std::string clash = TraceClash("save", path, "give one of them another name"); !clash.empty()) {
    return Failed(StepFailureKind::Usage, std::move(clash));
  }
  std::lock_guard lock(mutex_);
  StepResult values;
  if (!Running(values)) return values;
  // A bench's kit saves as its session's read --save does, for its record.
  if (bench_ != nullptr) {
    ReadStep read;
    read.savePath = path;
    return bench_->Run(read);
  }
  values = WithLibraryMessages(own_->Runner().ReadSettings());
  std::string error;
  // Written beside, renamed over it when complete.
  if (!values.Failed() && !SaveSettingsFile(path, *values.settings, error)) {
    // The values read stay in the result, but the failure makes the step count as failed.
    values.failure = {StepFailureKind::SettingsFile, "save: " + error};
  }
  return values;
}

StepResult KitSession::ProgramFrom(const std::string& path, bool configOnly) {
  if (std::string clash =
          TraceClash("program_from", path, "a session never reads the file it writes: name another file");
      !clash.empty()) {
    return Failed(StepFailureKind::Usage, std::move(clash));
  }
  // The file first: a bad one touches no kit.
  SettingsParse parsed = LoadSettingsFile(path);
  if (!parsed.settings) return Failed(StepFailureKind::SettingsFile, "program_from: " + parsed.error);
  ProgramStep program;
  program.from = std::move(parsed.settings);
  program.fromPath = path;
  program.configOnly = configOnly;
  StepResult values = OnKit(program);
  // Rewords the failure for Python callers. config_only=True is suggested only if the
  // configuration differs; otherwise it would change nothing.
  if (values.failure.kind == StepFailureKind::PartDiffers && !benchKit_) {
    values.failure.text = PartDiffersText(values.fields, "\"" + Outside(path) + "\"") + "; " +
                          (ConfigurationDiffers(values.fields)
                               ? "program_from(path, config_only=True) writes the file's configuration alone, "
                                 "without its trim"
                               : "the chip holds the file's configuration already");
  }
  return values;
}

StepResult KitSession::Verify(VerifyStep step) {
  if (step.trim && (*step.trim < kTrimMin || *step.trim > kTrimMax)) {
    return Failed(StepFailureKind::Usage, "verify: trim " + std::to_string(*step.trim) + " is outside -127..127");
  }
  return OnKit(step);
}

StepResult KitSession::VerifyFrom(const std::string& path) {
  if (std::string clash =
          TraceClash("verify_from", path, "a session never reads the file it writes: name another file");
      !clash.empty()) {
    return Failed(StepFailureKind::Usage, std::move(clash));
  }
  // The file first: a bad one touches no kit.
  SettingsParse parsed = LoadSettingsFile(path);
  if (!parsed.settings) return Failed(StepFailureKind::SettingsFile, "verify_from: " + parsed.error);
  VerifyStep verify;
  verify.from = std::move(parsed.settings);
  verify.fromPath = path;
  return OnKit(verify);
}

std::string KitSession::BackupPath() const {
  std::lock_guard lock(mutex_);
  return backupPath_;
}

bool KitSession::DryRun() const {
  std::lock_guard lock(mutex_);
  // A bench's kit follows the bench's run, not a setting of its own.
  return bench_ != nullptr ? bench_->Record().dryRun : dryRun_;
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
  // After a close the driver is gone, so the copy made by Release answers.
  if (closedSim_) return closedSim_;
  if (made_.sim == nullptr) return std::nullopt;
  return Snapshot(*made_.sim);
}

}  // namespace quillon::python
