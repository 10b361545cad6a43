#pragma once
// One quillon.Kit without Python: the driver its options make, and the
// session of session/kit_session.h on it, whose steps the module turns into
// values or exceptions. Nothing in here touches the interpreter, so the
// module calls it with the GIL released; one mutex keeps two threads off
// the same kit.
//
// Every step is the session's Step, as quillonctl runs it: a step that
// needs the chip switches the supply on first when it is off; a backup is
// made before the first step that writes, and a dry run writes nothing. A
// step that got what it was after returns it, with the messages of what it
// went on past (a refused bit-mode setting); a step that did not fails
// with the words quillonctl uses.
//
// A kit of a bench (quillon.run_all) runs on the bench's own session
// instead, so its record, backup and dry run are the bench's, as
// quillonctl's --all has them; the bench opens and closes it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "chip/config_register.h"
#include "chip/kit_steps.h"
#include "chip/outcome.h"
#include "link/clock.h"
#include "options/kit_options.h"
#include "options/make_driver.h"
#include "session/kit_session.h"
#include "session/steps.h"
#include "session/stop.h"
#include "sim/sim_kit.h"

namespace quillon::python {

// The simulated kit as it is now (driver 'sim' only).
struct SimSnapshot {
  std::string serial;
  bool open = false;
  bool bitBang = false;
  bool powered = false;
  std::uint8_t config = 0;
  int trim = 0;  // the value, -127..127
  int reset = 1;
  int trig = 1;
  int writes = 0;
};

class KitSession {
 public:
  // noWait: the protocol's pauses take no real time (a manual clock); the
  // simulated bench's latency still does. strict: a bus call the kit
  // refused fails the step, as in quillonctl, instead of going on.
  // dryRun: program and trim read and say what they would write, and
  // write nothing. backupDir: the chip's settings saved there before the
  // first step that writes (none when empty).
  KitSession(KitOptions options, bool noWait, bool strict, bool dryRun = false, std::string backupDir = {});
  // A kit of a bench, on the bench's open session; the bench outlives the
  // kit's use (Detach before it closes the session).
  KitSession(::quillon::KitSession& bench, KitOptions options);
  ~KitSession();
  KitSession(const KitSession&) = delete;
  KitSession& operator=(const KitSession&) = delete;

  // Makes the driver, opens the kit, starts the link. Once only.
  StepResult Open();
  // Supply off, lines idle; the driver writes out what it keeps and goes,
  // with the kit's USB handle, so the process can open the kit again.
  // Again: nothing. A bench's kit: nothing (the bench closes it).
  StepResult Close();
  // The bench is done with its session: every later step fails NotOpen.
  void Detach();
  bool OnBench() const { return bench_ != nullptr || benchKit_; }
  bool IsOpen() const;

  StepResult Read();
  StepResult Program(const FieldChoice& fields);
  StepResult TrimRead();
  StepResult TrimProgram(int value);
  StepResult Power(bool on);
  StepResult Reset(int level);
  StepResult Trig(int level);
  StepResult Pulse();
  // The chip's settings into a settings file (quillonctl read --save).
  // Paths are the file system's bytes; the session's trace file is refused.
  StepResult Save(const std::string& path);
  // A settings file into the chip (quillonctl program --from); configOnly:
  // its configuration alone, on either part (--config-only).
  StepResult ProgramFrom(const std::string& path, bool configOnly);
  // Compares the chip with the fields (and trim) named, or with a settings
  // file; writes nothing. A bad file fails before the kit is touched.
  StepResult Verify(VerifyStep step);
  StepResult VerifyFrom(const std::string& path);

  // The backup this session made; empty before one was.
  std::string BackupPath() const;
  bool DryRun() const;

  // The simulated kit now, or as the session left it; empty for the other
  // drivers and before the driver is made.
  std::optional<SimSnapshot> SimState() const;
  const KitOptions& Options() const { return options_; }

 private:
  enum class State { Fresh, Open, Closed };

  static SimSnapshot Snapshot(const SimKit& sim);
  // Lets the kit and its driver go, keeping the simulated kit's last state.
  void Release();
  bool Running(StepResult& result) const;
  // The error when path is the session's trace file (empty when not): a
  // step never writes or reads the file the trace writes.
  std::string TraceClash(const char* step, const std::string& path, const char* advice) const;
  // Runs the step on the session under the lock.
  StepResult OnKit(const Step& step);
  // The session the steps run on: the kit's own or the bench's.
  ::quillon::KitSession* Session() const { return bench_ != nullptr ? bench_ : own_.get(); }

  const KitOptions options_;
  const bool strict_;
  const bool dryRun_ = false;
  const std::string backupDir_;
  ::quillon::KitSession* bench_ = nullptr;
  const bool benchKit_ = false;
  std::unique_ptr<Clock> clock_;
  MadeDriver made_;
  // The view and stop of a kit of its own: it shows nothing, and only the
  // script ends it.
  SessionView view_;
  StopControl stop_;
  std::unique_ptr<::quillon::KitSession> own_;
  State state_ = State::Fresh;
  std::string backupPath_;
  std::optional<SimSnapshot> closedSim_;
  mutable std::mutex mutex_;
};

}  // namespace quillon::python
