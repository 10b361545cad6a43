#pragma once
// The steps a front end runs on one open kit, once for all of them
// (quillonctl's steps, the Python module's methods): read, program the
// fields named or a whole settings file, the trim, the supply and the pins.
// A step that needs the chip switches the supply on first when it is off;
// programming reads back and compares. Each step gives one StepResult: what
// it read and wrote, the messages of the operations it made, and, when it
// did not get what it was after, a failure of one kind with the words for
// the user. A front end only turns the kind into its exit code or its
// exception, and the values into its output.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chip/config_register.h"
#include "chip/kit.h"
#include "chip/outcome.h"
#include "chip/settings_compare.h"
#include "chip/settings_file.h"
#include "chip/timer_chip.h"

namespace quillon {

enum class StepFailureKind {
  None,
  Refused,          // a bus call the kit refused; what was read cannot be trusted
  NotSettled,       // ten reads of a register, no two in a row alike
  LinkLost,         // a bus write failed (now or before): the link is gone
  NotBound,         // the driver's library or one of its entry points is missing
  NotOpened,        // the kit could not be opened
  PowerOff,         // the supply is off
  VerifyFailed,     // what was read back differs from what was programmed
  Differs,          // the chip differs from what it was compared with (nothing written)
  PartDiffers,      // a settings file of the other part: programming cannot change the part (nothing written)
  NoTrimCapacitor,  // a trim step on a part without the trim capacitor
  SettingsFile,     // a settings file that could not be read or written
  Usage,            // an argument the step cannot take; nothing was touched
  NotOpen,          // the session is not open (not yet, or no more)
  Stopped,          // a stop came (a signal, output that could not be written): the run ended early
};

struct StepFailure {
  StepFailureKind kind = StepFailureKind::None;
  std::string text;  // one line (or more) for the user
  int stopCode = 0;  // Stopped: the exit code the stop asks for (128 + its signal, ...)

  explicit operator bool() const { return kind != StepFailureKind::None; }
};

// What an outcome that did not succeed means, in the words both front ends
// use. Done gives no failure; so does BusRefused unless refusedFails (the
// step went on, and its messages say what was refused).
StepFailure FailureOf(Result result, const Notices& notices, const std::optional<LinkFailure>& link, Kit& kit,
                      bool refusedFails = true);
template <typename Value>
StepFailure FailureOf(const Outcome<Value>& outcome, Kit& kit, bool refusedFails = true) {
  return FailureOf(outcome.result, outcome.notices, outcome.linkFailure, kit, refusedFails);
}

// "the kit refused a bus call (Error reading data bus in Bit-Bang mode.);
// the chip could not be reached", naming the first message that says what.
std::string RefusedText(const Notices& notices);

// The link failure as one line: the message and the driver's own account.
std::string DescribeLinkFailure(const LinkFailure& failure, std::string_view driverName);

// The messages a failure's text says by itself ("Error writing data to
// target.", "Read data not equal Program data!", ...).
bool SaidByTheFailure(const std::string& message);

// How much of a settings file programming writes: all it holds, and only
// on the part it names; or its configuration alone, on either part.
enum class SettingsScope { Whole, ConfigOnly };

// Why a settings file of the other part was not programmed, from a step's
// fields: "the settings file "chip.json" is for a ZT7410C and the chip is a
// ZT7410: programming cannot change the part, so nothing was written".
// file: the name as shown, quoted; empty to leave it out.
std::string PartDiffersText(const std::vector<FieldComparison>& fields, const std::string& file);

// What the chip held: its configuration byte (bit 7 the part) and its
// trim (none on a part without the capacitor).
struct ChipHeld {
  int configByte = 0;
  std::optional<int> trim;
};

// What one step did, from the chip up to every front end: what it read and
// wrote, the messages of its operations, and its failure (one kind, with
// the words for the user). The session fills in what only it knows (the
// step's name, a saved file, a dry run's plan, a run's time).
struct StepResult {
  std::string step;       // "read", "program", "trim read", ..., "open", "close", "backup"
  StepFailure failure;
  Notices notices;        // every message of the step's operations, in order
  int refusedCalls = 0;   // bus calls the kit refused during the step

  std::optional<RegisterRead> config;      // the configuration read, or read back (bit 7 the part)
  std::optional<std::uint8_t> programmed;  // the configuration byte written (a dry run: to be written)
  std::optional<int> trim;                 // the trim read, or read back (-127..128)
  std::optional<int> trimProgrammed;       // the trim value written (a dry run: to be written)
  bool trimSkipped = false;                // a settings file's trim, on a part without the capacitor
  std::optional<bool> verified;            // what was programmed read back alike
  std::optional<ChipSettings> settings;    // ReadSettings: everything the chip holds
  // Verify: each field compared; a plan: each field as it is and as it
  // would be written.
  std::vector<FieldComparison> fields;

  std::string level;                     // power: on/off; pins: hi/lo/pulse
  int levelCode = 0;
  std::string savedTo;                   // read --save, backup: the file written
  std::string settingsFile;              // program --from, verify --from
  std::optional<ChipHeld> before;        // a step that writes: what the chip held before it
  bool dryRun = false;                   // nothing was written; programmed says what would be
  std::string wouldDo;                   // a dry run's pin, supply or run step: what it would do
  std::optional<double> ranSeconds;      // run: how long the kit ran
  std::string endedBy;                   // run: "time" or the signal that ended it ("SIGINT")
  std::string pins;                      // run: "supply on, Reset-B high, Trig-B high"

  bool Failed() const { return static_cast<bool>(failure); }
};

// One operation a step made on the chip, as it came out: for a front end
// that shows each (quillonctl -v).
struct OperationNote {
  std::string what;                  // "read configuration", "program trim -12", "supply on", ...
  Result result = Result::Done;
  int refusedCalls = 0;
  std::optional<RegisterRead> read;  // what a read or a read-back gave
  std::int64_t micros = 0;           // how long it took, by the kit's clock
};
using OperationObserver = std::function<void(const OperationNote& note)>;

// The settings a chip holds, from its configuration byte and its trim:
// every bit, so that programming them back restores it.
ChipSettings SettingsOf(std::uint8_t configByte, std::optional<int> trim);

class KitSteps {
 public:
  // refusedFails: a bus call the kit refuses fails the step (quillonctl,
  // a strict Python kit); else the step goes on and reports it.
  KitSteps(Kit& kit, bool refusedFails) : kit_(kit), refusedFails_(refusedFails) {}

  // The configuration register.
  StepResult Read();
  // The configuration and, on a part with the trim capacitor, the trim:
  // values.settings holds them as a settings file keeps them.
  StepResult ReadSettings();
  // The fields given (the others keep what the chip holds: it is read
  // first unless all four are given), read back and compared.
  StepResult Program(const FieldChoice& fields);
  // A settings file's configuration (bit 6 too), then its trim on a part
  // with the capacitor (skipped on one without), each read back. A file
  // that names the other part fails PartDiffers before anything is
  // written, with the configuration's fields compared; ConfigOnly writes
  // the configuration alone, on either part.
  StepResult ProgramSettings(const ChipSettings& settings, SettingsScope scope = SettingsScope::Whole);
  // Programs the trim (-127..128; 128 is the register's code 255), reads back.
  StepResult TrimProgram(int value);
  // The trim register; NoTrimCapacitor on a ZT7410 (asked once).
  StepResult TrimRead();
  StepResult Power(bool on);
  StepResult Reset(int level);
  StepResult Trig(int level);
  StepResult Pulse();

  // Reads what the chip holds and compares it with what is wanted, field
  // by field; writes nothing. Differs, naming the fields, when one does.
  // The trim is read only when wanted, and only on a part that has it.
  StepResult Verify(const WantedSettings& wanted);

  // A dry run: reads what the chip holds and gives what programming would
  // write (programmed, trimProgrammed) and every field it concerns as it
  // is and as it would be; writes nothing. PlanTrim fails as TrimProgram
  // would on a part without the capacitor.
  StepResult PlanProgram(const FieldChoice& fields);
  StepResult PlanProgramSettings(const ChipSettings& settings, SettingsScope scope = SettingsScope::Whole);
  StepResult PlanTrim(int value);

  // Each operation from now on, as it ends.
  void Observe(OperationObserver observer) { observer_ = std::move(observer); }

  // Whether the part has the trim capacitor, once a read has told.
  std::optional<bool> InternalCap() const { return internalCap_; }
  Kit& GetKit() { return kit_; }

 private:
  // Takes an operation's messages into the values; false (with the
  // failure set) when it did not succeed.
  template <typename Value>
  bool Take(StepResult& values, const Outcome<Value>& outcome);
  // Take, but a read-back that differs is the caller's to word.
  template <typename Value>
  bool TakeProgramming(StepResult& values, const Outcome<Value>& outcome);
  bool Settled(StepResult& values, const std::optional<RegisterRead>& read);
  bool EnsureSupply(StepResult& values);
  bool ReadConfig(StepResult& values);
  // The trim into values.trim.
  bool ReadTrim(StepResult& values);
  bool HasTrim(StepResult& values);  // false, with the failure, on a part without the capacitor
  // False, with the failure, when the file names the other part (the
  // part is asked once).
  bool PartAgrees(const ChipSettings& settings, StepResult& values);
  bool ProgramConfig(std::uint8_t byte, StepResult& values);
  void ProgramTrim(int value, StepResult& values);
  StepResult Pin(Outcome<> (TimerChip::*set)(int), int level, const char* what);
  // Runs one chip operation, timed, and tells the observer.
  template <typename Operation>
  auto Made(const std::string& what, Operation operation);

  Kit& kit_;
  OperationObserver observer_;
  const bool refusedFails_;
  std::optional<bool> internalCap_;
};

}  // namespace quillon
