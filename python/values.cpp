#include "python/values.h"

#include "chip/config_register.h"
#include "chip/trim_text.h"
#include "link/printable_text.h"
#include "python/python_text.h"

namespace quillon::python {
namespace {

std::string Quoted(const std::string& text) { return PythonQuoted(text); }

std::string Hex(int byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("0x") + kDigits[(byte >> 4) & 0xF] + kDigits[byte & 0xF];
}

std::string Optional(const std::optional<int>& value) { return value ? std::to_string(*value) : "None"; }

}  // namespace

int TrimValue::Code() const { return TrimCodeOf(value); }

std::vector<MessageValue> MessagesOf(const Notices& notices) {
  std::vector<MessageValue> messages;
  for (const Notice& notice : notices) messages.push_back({ShownText(notice.message.text), ShownText(notice.message.detail), notice.count});
  return messages;
}

ResultValue ResultOf(const StepResult& step) { return {MessagesOf(step.notices), step.refusedCalls}; }

ConfigValue ConfigOf(const StepResult& step) {
  ConfigValue value;
  static_cast<ResultValue&>(value) = ResultOf(step);
  if (!step.config) return value;
  const ConfigRegister config = ConfigRegister::Decode(step.config->byte);
  value.part = NameOf(config.part);
  value.counter = NameOf(config.counter);
  value.mode = NameOf(config.mode);
  value.power = NameOf(config.power);
  value.trip = NameOf(config.trip);
  value.raw = step.config->byte;
  value.config = step.config->byte & 0x7F;
  value.reads = step.config->reads;
  if (step.programmed) value.programmed = *step.programmed;
  return value;
}

TrimValue TrimOf(const StepResult& step) {
  TrimValue value;
  static_cast<ResultValue&>(value) = ResultOf(step);
  value.value = step.trim.value_or(0);
  value.programmed = step.trimProgrammed;
  return value;
}

std::vector<FieldValue> ComparisonValue::Differing() const {
  std::vector<FieldValue> differing;
  for (const FieldValue& field : fields) {
    if (field.Differs()) differing.push_back(field);
  }
  return differing;
}

ComparisonValue ComparisonOf(const StepResult& step) {
  ComparisonValue value;
  static_cast<ResultValue&>(value) = ResultOf(step);
  for (const FieldComparison& field : step.fields) value.fields.push_back({field.field, field.chip, field.wanted});
  value.config = ConfigOf(step);
  value.config.messages.clear();
  value.trim = step.trim;
  value.trimSkipped = step.trimSkipped;
  value.path = step.settingsFile;
  return value;
}

KitInfoValue KitInfoOf(const KitEntry& entry) {
  KitInfoValue kit{entry.index,  entry.serial,    entry.usbPath, entry.description,
                   entry.driver, entry.reachable, std::nullopt};
  if (!entry.reachable) kit.reason = ShownText(entry.whyNot);
  return kit;
}

std::string MessageLine(const MessageValue& message) {
  std::string line = message.text;
  if (message.count > 1) line += " (" + std::to_string(message.count) + " times)";
  if (!message.detail.empty()) line += "\n" + message.detail;
  return line;
}

std::string Repr(const MessageValue& message) {
  return "Message(" + Quoted(message.text) + (message.detail.empty() ? "" : ", detail=" + Quoted(message.detail)) +
         (message.count > 1 ? ", count=" + std::to_string(message.count) : "") + ")";
}

std::string Repr(const ConfigValue& config) {
  return "Config(part=" + Quoted(config.part) + ", counter=" + Quoted(config.counter) + ", mode=" +
         Quoted(config.mode) + ", power=" + Quoted(config.power) + ", trip=" + Quoted(config.trip) +
         ", config=" + Hex(config.config) + ", raw=" + Hex(config.raw) + ")";
}

std::string Repr(const TrimValue& trim) { return "Trim(value=" + std::to_string(trim.value) + ")"; }

std::string Repr(const SettingsValue& settings) {
  return "Settings(path=" + Quoted(settings.path) + ", config=" + Repr(settings.config) +
         ", trim=" + Optional(settings.trim) + (settings.trimSkipped ? ", trim_skipped=True" : "") + ")";
}

std::string Repr(const KitInfoValue& kit) {
  return "KitInfo(index=" + std::to_string(kit.index) + ", serial=" + Quoted(kit.serial) +
         ", usb_path=" + Quoted(kit.usbPath) + ", description=" + Quoted(kit.description) +
         ", driver=" + Quoted(kit.driver) + ", reachable=" + (kit.reachable ? "True" : "False") +
         (kit.reason ? ", reason=" + Quoted(*kit.reason) : "") + ")";
}

std::string Repr(const FieldValue& field) {
  return "FieldComparison(field=" + Quoted(field.field) + ", chip=" + Quoted(field.chip) +
         ", wanted=" + Quoted(field.wanted) + ")";
}

std::string Repr(const ComparisonValue& comparison) {
  std::string differing;
  for (const FieldValue& field : comparison.Differing()) differing += (differing.empty() ? "" : ", ") + Quoted(field.field);
  return std::string("Comparison(verified=") + (comparison.Verified() ? "True" : "False") + ", differing=[" +
         differing + "], fields=" + std::to_string(comparison.fields.size()) + ")";
}

std::string Repr(const SimSnapshot& sim) {
  return "SimState(serial=" + Quoted(sim.serial) + ", powered=" + (sim.powered ? "True" : "False") +
         ", config=" + Hex(sim.config) + ", trim=" + std::to_string(sim.trim) + ", reset=" + std::to_string(sim.reset) +
         ", trig=" + std::to_string(sim.trig) + ")";
}

}  // namespace quillon::python
