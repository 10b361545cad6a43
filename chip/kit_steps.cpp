/*
 * Turns chip operations into the steps a front end asks for (read, verify, plan, program), each
 * returning one StepResult. The steps that read or program first switch the supply on if it is
 * off. Whether the part has the trim capacitor is learnt from the chip and kept in internalCap_
 * from one step to the next. Operations run through Made, which tells the observer, and their
 * outcomes through Take, which collects notices and decides on failure; Settled then checks that a
 * read gave a usable value. The helpers return false once values.failure is set, and the step
 * stops there.
 */
#include "chip/kit_steps.h"

#include "chip/chip_messages.h"
#include "chip/trim_text.h"

#include <type_traits>

namespace quillon {
namespace {

// The chip layer's message for a window, as one line: "Device has no 'C'
// suffix for internal CAP."
std::string OneLine(std::string text) {
  // Replaces each CRLF, together with the spaces that indent the next line, by one space; every
  // round removes a line break, so the loop ends.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
    std::size_t end = at + 2;
    while (end < text.size() && text[end] == ' ') ++end;
    text.replace(at, end - at, " ");
  }
  return text;
}

std::string Hex(int byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[(byte >> 4) & 0xF] + kDigits[byte & 0xF];
}

// What a configuration read back differs in from the byte programmed,
// field by field as verify names it: "The chip differs in counter (the
// chip holds none, not 1K)". Bit 7 tells the part and is never programmed.
std::string ReadBackDifferences(std::uint8_t programmed, std::uint8_t readBack) {
  WantedSettings wanted = WantedOf(SettingsOf(programmed, std::nullopt));
  // The programmed byte has bit 7 clear and would count as a ZT7410, so 0x03 read back from a
  // ZT7410C as 0x83 would show a difference in part.
  wanted.part.reset();
  return "The chip differs in " + DifferencesText(Compare(wanted, SettingsOf(readBack, std::nullopt)));
}

}  // namespace

// These texts repeat what a StepFailure already says, so RefusedText passes over them to find a
// more telling notice.
bool SaidByTheFailure(const std::string& message) {
  return message == kWriteFailedMessage || message == kOpenFailedMessage || message == kPowerOffMessage ||
         message == kVerifyFailedMessage || message == kNoInternalCapMessage;
}

std::string RefusedText(const Notices& notices) {
  std::string refused;
  for (const Notice& notice : notices) {
    if (!SaidByTheFailure(notice.message.text)) {
      refused = notice.message.text;
      break;
    }
  }
  return "the kit refused a bus call (" + refused + "); the chip could not be reached";
}

std::string DescribeLinkFailure(const LinkFailure& failure, std::string_view driverName) {
  std::string text = failure.message;
  if (!failure.driver.text.empty() || failure.driver.code != 0) {
    text += " (" + std::string(driverName) + ": " + failure.driver.text + ", error " +
            std::to_string(failure.driver.code) + ")";
  }
  return text;
}

// An empty StepFailure means go on, which is what Take tests for. A refused bus call counts as a
// failure only when refusedFails is set; otherwise the step continues, and Settled catches the
// case where no value came of it.
StepFailure FailureOf(Result result, const Notices& notices, const std::optional<LinkFailure>& link, Kit& kit,
                      bool refusedFails) {
  using Kind = StepFailureKind;
  switch (result) {
    case Result::Done:
      return {};
    case Result::BusRefused:
      if (!refusedFails) return {};
      return {Kind::Refused, RefusedText(notices)};
    case Result::LinkFailed: {
      // The outcome's own link failure comes first; the pin driver's record stands in when the
      // outcome has none, and the plain write message when neither has one.
      const std::optional<LinkFailure>& why = link ? link : kit.Pins().Failure();
      return {Kind::LinkLost, why ? DescribeLinkFailure(*why, kit.GetDriver().Name()) : kWriteFailedMessage};
    }
    case Result::NotBound:
      // The binding's own message, among the notices, says which library or entry point.
      return {Kind::NotBound, "the " + std::string(kit.GetDriver().Name()) + " driver could not be loaded"};
    case Result::NotOpened:
      for (const Notice& notice : notices) {
        if (notice.message.text != kOpenFailedMessage) continue;
        const std::string& detail = notice.message.detail;
        return {Kind::NotOpened, detail.empty() ? notice.message.text : notice.message.text + "\n" + detail};
      }
      return {Kind::NotOpened, kOpenFailedMessage};
    case Result::PowerOff:  // the supply was switched on: only a failure gets here
      return {Kind::PowerOff, kPowerOffMessage};
    case Result::VerifyFailed:
      return {Kind::VerifyFailed, kVerifyFailedMessage};
    case Result::NoInternalCap:
      return {Kind::NoTrimCapacitor, OneLine(kNoInternalCapMessage)};
  }
  return {Kind::Refused, "unknown result"};
}

// Gives an empty text when the part is not among the differences, so callers need not check first.
std::string PartDiffersText(const std::vector<FieldComparison>& fields, const std::string& file) {
  const std::optional<FieldComparison> part = PartDifference(fields);
  if (!part) return {};
  return "the settings file " + (file.empty() ? "" : file + " ") + "is for a " + part->wanted + " and the chip is a " +
         part->chip + ": programming cannot change the part, so nothing was written";
}

// ConfigRegister has no field for bit 6, so it travels beside it: 0xBF and 0xFF decode to the same
// register and differ only here.
ChipSettings SettingsOf(std::uint8_t configByte, std::optional<int> trim) {
  return ChipSettings{ConfigRegister::Decode(configByte), true, trim, (configByte & kUnusedConfigBit) != 0};
}

namespace {

// Picks the register read for the observer by the type of the outcome's value. The branches are
// settled at compile time, so a value type without readBack still compiles.
template <typename Value>
std::optional<RegisterRead> ReadOf(const Value& value) {
  if constexpr (std::is_same_v<Value, std::optional<RegisterRead>>) {
    return value;
  } else if constexpr (std::is_same_v<Value, ConfigProgramming> || std::is_same_v<Value, TrimProgramming>) {
    return value.readBack;
  } else {
    return std::nullopt;
  }
}

}  // namespace

// Runs one operation and passes its outcome on unchanged. The clock is read only when there is an
// observer, and the time covers the operation alone, not the handling of its result.
template <typename Operation>
auto KitSteps::Made(const std::string& what, Operation operation) {
  if (!observer_) return operation();
  Clock& clock = kit_.GetClock();
  const std::int64_t start = clock.NowMicros();
  auto outcome = operation();
  observer_(OperationNote{what, outcome.result, outcome.refusedCalls, ReadOf(outcome.value), clock.NowMicros() - start});
  return outcome;
}

// Notices and refused calls are added even when the operation succeeded, so a step that went on
// past refusals still reports them. It must run before Settled, whose text for a missing read is
// drawn from these notices.
template <typename Value>
bool KitSteps::Take(StepResult& values, const Outcome<Value>& outcome) {
  values.notices.Append(outcome.notices);
  values.refusedCalls += outcome.refusedCalls;
  StepFailure failure = FailureOf(outcome, kit_, refusedFails_);
  if (!failure) return true;
  values.failure = std::move(failure);
  return false;
}

template <typename Value>
bool KitSteps::TakeProgramming(StepResult& values, const Outcome<Value>& outcome) {
  if (Take(values, outcome)) return true;
  if (outcome.result != Result::VerifyFailed) return false;
  // A failed verify still has a read back worth recording: the failure is cleared here, and the
  // caller sets a fuller one after storing what the chip holds.
  values.failure = {};
  return true;
}

bool KitSteps::Settled(StepResult& values, const std::optional<RegisterRead>& read) {
  if (!read) {
    // Went on past a refused call without getting what it was after.
    values.failure = {StepFailureKind::Refused, RefusedText(values.notices)};
    return false;
  }
  if (read->agreed) return true;
  values.failure = {StepFailureKind::NotSettled, "the chip's answer did not settle (" + std::to_string(read->reads) +
                                                     " reads, no two in a row alike); the chip could not be reached"};
  return false;
}

bool KitSteps::EnsureSupply(StepResult& values) {
  if (kit_.Chip().Levels().PowerOn != 0) return true;
  return Take(values, Made("supply on", [this] { return kit_.Chip().SetPower(1); }));
}

// Stores the byte only after Take and Settled have both passed, so an unsettled read changes
// neither values.config nor internalCap_. A byte of 0x83 has kPartBit set and gives true, 0x03
// gives false.
bool KitSteps::ReadConfig(StepResult& values) {
  const auto outcome = Made("read configuration", [this] { return kit_.Chip().ReadDevice(); });
  if (!Take(values, outcome) || !Settled(values, outcome.value)) return false;
  values.config = *outcome.value;
  internalCap_ = (outcome.value->byte & kPartBit) != 0;
  return true;
}

StepResult KitSteps::Read() {
  StepResult values;
  if (EnsureSupply(values)) ReadConfig(values);
  return values;
}

bool KitSteps::ReadTrim(StepResult& values) {
  const auto trim = Made("read trim", [this] { return kit_.Chip().TrimRead(); });
  if (!Take(values, trim) || !Settled(values, trim.value)) return false;
  values.trim = TrimValueOf(trim.value->byte);
  return true;
}

StepResult KitSteps::ReadSettings() {
  StepResult values;
  if (!EnsureSupply(values) || !ReadConfig(values)) return values;
  // ReadConfig has just filled internalCap_, so it can be dereferenced. A part without the
  // capacitor leaves the trim empty, and that is no failure.
  if (*internalCap_ && !ReadTrim(values)) return values;
  values.settings = SettingsOf(values.config->byte, values.trim);
  return values;
}

// A trim wanted of a part without the capacitor is not read but marked as skipped. A difference is
// a failure, yet fields and verified are filled as well, so the caller can show the detail.
StepResult KitSteps::Verify(const WantedSettings& wanted) {
  StepResult values;
  if (!EnsureSupply(values) || !ReadConfig(values)) return values;
  if (wanted.trim && *internalCap_ && !ReadTrim(values)) return values;
  values.trimSkipped = wanted.trim && !*internalCap_;
  values.fields = Compare(wanted, SettingsOf(values.config->byte, values.trim));
  const std::string differences = DifferencesText(values.fields);
  values.verified = differences.empty();
  if (!differences.empty()) values.failure = {StepFailureKind::Differs, "the chip differs in " + differences};
  return values;
}

// Works out what Program would write, without writing: programmed holds the byte, fields the
// comparison. It starts from the chip's own register, so a blank 0xFF with only the counter named,
// as X1K, encodes to 3 + 8 + 16 + 32 = 0x3B, with bits 6 and 7 dropped.
StepResult KitSteps::PlanProgram(const FieldChoice& fields) {
  StepResult values;
  if (!EnsureSupply(values) || !ReadConfig(values)) return values;
  const ChipSettings chip = SettingsOf(values.config->byte, std::nullopt);
  // The fields not named keep what the chip holds; bit 6 is programmed 0.
  WantedSettings target;
  target.fields = {fields.counter.value_or(chip.config.counter), fields.mode.value_or(chip.config.mode),
                   fields.power.value_or(chip.config.power), fields.trip.value_or(chip.config.trip)};
  target.bit6 = false;
  ConfigRegister config = chip.config;
  config.counter = *target.fields.counter;
  config.mode = *target.fields.mode;
  config.power = *target.fields.power;
  config.trip = *target.fields.trip;
  values.programmed = config.Encode();
  values.fields = Compare(target, chip);
  return values;
}

StepResult KitSteps::PlanProgramSettings(const ChipSettings& settings, SettingsScope scope) {
  StepResult values;
  if (!EnsureSupply(values) || !ReadConfig(values)) return values;
  const bool whole = scope == SettingsScope::Whole;
  if (whole && !PartAgrees(settings, values)) return values;
  const bool trims = whole && settings.trim && *internalCap_;
  if (trims && !ReadTrim(values)) return values;
  values.programmed = settings.ConfigByte();
  if (trims) values.trimProgrammed = settings.trim;
  values.trimSkipped = whole && settings.trim && !*internalCap_;
  WantedSettings target = WantedOf(settings);
  target.part.reset();  // the part is the chip's own: nothing writes it
  if (!whole) target.trim.reset();
  values.fields = Compare(target, SettingsOf(values.config->byte, values.trim));
  return values;
}

bool KitSteps::HasTrim(StepResult& values) {
  // Only a part with the capacitor has a trim: ask the part once (what that
  // read shows is not the trim step's to report).
  if (!internalCap_) {
    if (!ReadConfig(values)) return false;
    values.config.reset();
  }
  if (!*internalCap_) {
    values.failure = FailureOf(Result::NoInternalCap, {}, std::nullopt, kit_);
    return false;
  }
  return true;
}

StepResult KitSteps::PlanTrim(int value) {
  StepResult values;
  if (!EnsureSupply(values) || !HasTrim(values) || !ReadTrim(values)) return values;
  values.trimProgrammed = value;
  // Built by hand, the chip's value first: a chip at 40 and a requested 55 give "trim", "40",
  // "55". The entry is there even when both are equal.
  values.fields = {{"trim", std::to_string(*values.trim), std::to_string(value)}};
  return values;
}

// Writes the byte, then judges it by what was read back. The return value is false on a differing
// read back too, which keeps ProgramSettings from going on to the trim.
bool KitSteps::ProgramConfig(std::uint8_t byte, StepResult& values) {
  values.programmed = byte;
  const auto outcome =
      Made("program configuration " + Hex(byte), [this, byte] { return kit_.Chip().ProgramDevice(byte); });
  if (!TakeProgramming(values, outcome) || !Settled(values, outcome.value.readBack)) return false;
  values.config = *outcome.value.readBack;
  internalCap_ = (values.config->byte & kPartBit) != 0;
  // Without strictness a refused call makes the result BusRefused: the verdict is in the messages.
  const bool differs = outcome.notices.CountOf(kVerifyFailedMessage) > 0;
  values.verified = !differs;
  if (!differs) return true;
  values.failure = {StepFailureKind::VerifyFailed,
                    std::string(kVerifyFailedMessage) + " " + ReadBackDifferences(byte, values.config->byte)};
  return false;
}

StepResult KitSteps::Program(const FieldChoice& fields) {
  StepResult values;
  if (!EnsureSupply(values)) return values;
  ConfigRegister target;
  if (!fields.All()) {
    // The fields not named keep what the chip holds.
    if (!ReadConfig(values)) return values;
    target = ConfigRegister::Decode(values.config->byte);
    // Otherwise the old byte would pass for the read back if programming failed before giving one.
    values.config.reset();
  }
  target.counter = fields.counter.value_or(target.counter);
  target.mode = fields.mode.value_or(target.mode);
  target.power = fields.power.value_or(target.power);
  target.trip = fields.trip.value_or(target.trip);
  ProgramConfig(target.Encode(), values);
  return values;
}

// True means go on; false means values.failure says why, either a read that failed or a part that
// differs. With internalCap_ known from an earlier step, an agreeing part costs no read.
bool KitSteps::PartAgrees(const ChipSettings& settings, StepResult& values) {
  if (!settings.partKnown) return true;  // a file that names no part fits either
  const bool hadRead = values.config.has_value();
  if (!internalCap_ && !ReadConfig(values)) return false;
  const ChipPart chip = *internalCap_ ? ChipPart::ZT7410C : ChipPart::ZT7410;
  if (chip == settings.config.part) {
    if (!hadRead) values.config.reset();  // asked for the part only: not the step's to report
    return true;
  }
  // What the chip holds against the file's configuration: whether writing
  // the configuration alone would change anything.
  if (!values.config && !ReadConfig(values)) return false;
  WantedSettings wanted = WantedOf(settings);
  wanted.trim.reset();
  values.fields = Compare(wanted, SettingsOf(values.config->byte, std::nullopt));
  values.failure = {StepFailureKind::PartDiffers, PartDiffersText(values.fields, "")};
  return false;
}

// The order matters: the part is checked before anything is written, and the trim follows only
// once the configuration has verified. ConfigOnly skips both the part check and the trim.
StepResult KitSteps::ProgramSettings(const ChipSettings& settings, SettingsScope scope) {
  StepResult values;
  if (!EnsureSupply(values)) return values;
  if (scope == SettingsScope::ConfigOnly) {
    ProgramConfig(settings.ConfigByte(), values);
    return values;
  }
  if (!PartAgrees(settings, values) || !ProgramConfig(settings.ConfigByte(), values)) return values;
  if (!settings.trim) return values;
  // Fresh from the read back in ProgramConfig. The configuration stays as written, and the trim
  // left out is marked, not failed.
  if (!*internalCap_) {
    values.trimSkipped = true;
    return values;
  }
  ProgramTrim(*settings.trim, values);
  return values;
}

void KitSteps::ProgramTrim(int value, StepResult& values) {
  values.trimProgrammed = value;
  // By its code: a settings file's 128 is the register's code 255.
  const auto outcome = Made("program trim " + std::to_string(value), [this, value] {
    return kit_.Chip().TrimProgramCode(static_cast<std::uint8_t>(TrimCodeOf(value)));
  });
  // Taken before the outcome is judged, so the answer about the part is kept even when the
  // programming failed.
  if (outcome.value.internalCap) internalCap_ = *outcome.value.internalCap;
  if (!TakeProgramming(values, outcome) || !Settled(values, outcome.value.readBack)) return;
  values.trim = TrimValueOf(outcome.value.readBack->byte);
  const bool differs = outcome.notices.CountOf(kVerifyFailedMessage) > 0;
  // Joins the two verdicts: an empty one counts as true when the trim is programmed alone, and a
  // verified configuration with a differing trim ends as false.
  values.verified = values.verified.value_or(true) && !differs;
  if (!differs) return;
  values.failure = {StepFailureKind::VerifyFailed, std::string(kVerifyFailedMessage) + " (trim programmed " +
                                                       std::to_string(value) + ", read back " +
                                                       std::to_string(*values.trim) + ")"};
}

StepResult KitSteps::TrimProgram(int value) {
  StepResult values;
  if (EnsureSupply(values)) ProgramTrim(value, values);
  return values;
}

StepResult KitSteps::TrimRead() {
  StepResult values;
  if (EnsureSupply(values) && HasTrim(values)) ReadTrim(values);
  return values;
}

// Serves both pins, with the setter passed as a member pointer. It leaves the supply as it is,
// unlike the steps that read or program. A nonzero level is named high, and the level itself is
// passed on unchanged.
StepResult KitSteps::Pin(Outcome<> (TimerChip::*set)(int), int level, const char* what) {
  StepResult values;
  Take(values, Made(std::string(what) + (level != 0 ? " high" : " low"),
                    [this, set, level] { return (kit_.Chip().*set)(level); }));
  return values;
}

StepResult KitSteps::Power(bool on) {
  StepResult values;
  Take(values, Made(on ? "supply on" : "supply off", [this, on] { return kit_.Chip().SetPower(on ? 1 : 0); }));
  return values;
}

StepResult KitSteps::Reset(int level) { return Pin(&TimerChip::SetResetB, level, "Reset-B"); }
StepResult KitSteps::Trig(int level) { return Pin(&TimerChip::SetTrigB, level, "Trig-B"); }

// Like Pin, it does not switch the supply on first.
StepResult KitSteps::Pulse() {
  StepResult values;
  Take(values, Made("Trig-B pulse", [this] { return kit_.Chip().NegPulse(); }));
  return values;
}

}  // namespace quillon
