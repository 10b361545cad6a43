#include "chip/settings_compare.h"

namespace quillon {
namespace {

template <typename Value>
void Add(std::vector<FieldComparison>& list, const char* field, const std::optional<Value>& wanted,
         const Value& held) {
  if (wanted) list.push_back({field, std::string(NameOf(held)), std::string(NameOf(*wanted))});
}

std::string Bit(bool set) { return set ? "1" : "0"; }

}  // namespace

WantedSettings WantedOf(const ChipSettings& settings) {
  WantedSettings wanted;
  if (settings.partKnown) wanted.part = settings.config.part;
  wanted.fields = {settings.config.counter, settings.config.mode, settings.config.power, settings.config.trip};
  wanted.bit6 = settings.bit6;
  wanted.trim = settings.trim;
  return wanted;
}

WantedSettings WantedOf(const FieldChoice& fields) {
  WantedSettings wanted;
  wanted.fields = fields;
  return wanted;
}

std::vector<FieldComparison> Compare(const WantedSettings& wanted, const ChipSettings& chip) {
  std::vector<FieldComparison> list;
  Add(list, "part", wanted.part, chip.config.part);
  Add(list, "counter", wanted.fields.counter, chip.config.counter);
  Add(list, "mode", wanted.fields.mode, chip.config.mode);
  Add(list, "power", wanted.fields.power, chip.config.power);
  Add(list, "trip", wanted.fields.trip, chip.config.trip);
  if (wanted.bit6) list.push_back({"bit6", Bit(chip.bit6), Bit(*wanted.bit6)});
  if (wanted.trim && chip.trim) list.push_back({"trim", std::to_string(*chip.trim), std::to_string(*wanted.trim)});
  return list;
}

std::string DifferencesText(const std::vector<FieldComparison>& fields) {
  std::vector<std::string> parts;
  for (const FieldComparison& field : fields) {
    if (field.Differs()) parts.push_back(field.field + " (the chip holds " + field.chip + ", not " + field.wanted + ")");
  }
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

std::optional<FieldComparison> PartDifference(const std::vector<FieldComparison>& fields) {
  for (const FieldComparison& field : fields) {
    if (field.field == "part" && field.Differs()) return field;
  }
  return std::nullopt;
}

bool ConfigurationDiffers(const std::vector<FieldComparison>& fields) {
  for (const FieldComparison& field : fields) {
    if (field.field != "part" && field.field != "trim" && field.Differs()) return true;
  }
  return false;
}

std::string ChangesText(const std::vector<FieldComparison>& fields) {
  std::string text;
  for (const FieldComparison& field : fields) {
    if (!text.empty()) text += ", ";
    text += field.field + " " + field.chip + (field.Differs() ? " -> " + field.wanted : " (unchanged)");
  }
  return text;
}

}  // namespace quillon
