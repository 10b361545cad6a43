#include "cli/step_output.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "chip/config_register.h"
#include "chip/trim_text.h"
#include "cli/held_json.h"
#include "session/exit_codes.h"
#include "link/printable_text.h"

namespace quillon::cli {
namespace {

using Json = nlohmann::ordered_json;

std::string Hex(int byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte & 0xFF);
  return text;
}

template <typename Enum>
int Code(Enum value) {
  return static_cast<int>(value);
}

// What a dry run shows: the fields that concern it; bit 6 only when it is
// set or would change.
std::vector<FieldComparison> Shown(const std::vector<FieldComparison>& fields) {
  std::vector<FieldComparison> shown;
  for (const FieldComparison& field : fields) {
    if (field.field == "bit6" && field.chip == "0" && !field.Differs()) continue;
    shown.push_back(field);
  }
  return shown;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace

Json HeldJson(int configByte, const std::optional<int>& trim) {
  const ConfigRegister config = ConfigRegister::Decode(static_cast<std::uint8_t>(configByte));
  Json doc;
  doc["part"] = NameOf(config.part);
  doc["config"] = configByte & 0x7F;
  doc["counter"] = NameOf(config.counter);
  doc["mode"] = NameOf(config.mode);
  doc["power"] = NameOf(config.power);
  doc["trip"] = NameOf(config.trip);
  doc["trim"] = trim ? Json(*trim) : Json(nullptr);
  return doc;
}

std::string FormatText(const StepResult& r) {
  if (!r.wouldDo.empty()) return r.step + ": " + r.wouldDo + " (--dry-run)\n";
  // A dry run that failed (a settings file of the other part) shows what it read.
  if (r.dryRun && !r.Failed()) {
    std::string line = r.step + ": would write " + ChangesText(Shown(r.fields));
    if (r.trimSkipped) line += ", trim skipped (the part has no trim capacitor)";
    if (r.fields.empty()) return {};
    return line + " (--dry-run: nothing written)\n";
  }
  if (r.ranSeconds) {
    const std::string how = r.endedBy == "time" ? "ended after " : "ended by " + r.endedBy + " after ";
    return r.step + ": " + how + Seconds(*r.ranSeconds) + " (" + r.pins + ")\n";
  }
  std::string line;
  auto add = [&line](const std::string& key, const std::string& value) {
    line += (line.empty() ? "" : " ") + key + "=" + value;
  };
  if (r.config) {
    const ConfigRegister config = ConfigRegister::Decode(r.config->byte);
    add("part", std::string(NameOf(config.part)));
    add("counter", std::string(NameOf(config.counter)));
    add("mode", std::string(NameOf(config.mode)));
    add("power", std::string(NameOf(config.power)));
    add("trip", std::string(NameOf(config.trip)));
    // Bits 0-6, as programmed; the part is named above.
    add("config", Hex(r.config->byte & 0x7F));
  }
  if (r.trim) add("trim", std::to_string(*r.trim));
  if (r.trimSkipped) add("trim", "skipped");
  if (!r.level.empty()) line += (line.empty() ? "" : " ") + r.level;
  if (r.verified) add("verified", *r.verified ? "yes" : "no");
  std::string differs;
  for (const FieldComparison& field : r.fields) {
    if (field.Differs()) differs += (differs.empty() ? "" : ",") + field.field;
  }
  if (!differs.empty()) add("differs", differs);
  if (!r.savedTo.empty()) add("saved", Outside(r.savedTo));
  if (line.empty()) return {};
  return r.step + ": " + line + "\n";
}

std::string FormatJson(const StepResult& r) {
  Json doc;
  doc["step"] = r.step;
  if (r.config) {
    const ConfigRegister config = ConfigRegister::Decode(r.config->byte);
    doc["part"] = NameOf(config.part);
    doc["part_code"] = Code(config.part);
    doc["counter"] = NameOf(config.counter);
    doc["counter_code"] = Code(config.counter);
    doc["mode"] = NameOf(config.mode);
    doc["mode_code"] = Code(config.mode);
    doc["power"] = NameOf(config.power);
    doc["power_code"] = Code(config.power);
    doc["trip"] = NameOf(config.trip);
    doc["trip_code"] = Code(config.trip);
    // Bits 0-6, as programmed; the part is its own field.
    doc["config"] = r.config->byte & 0x7F;
  }
  if (r.programmed && !r.dryRun) doc["programmed"] = *r.programmed;
  if (r.trim) {
    doc["trim"] = *r.trim;
    doc["trim_code"] = TrimCodeOf(*r.trim);
  }
  if (r.trimSkipped) doc["trim_skipped"] = true;
  if (!r.level.empty()) {
    doc["level"] = r.level;
    doc["level_code"] = r.levelCode;
  }
  if (r.verified) doc["verified"] = *r.verified;
  const bool plan = r.dryRun && !r.Failed();  // what would be written; else what was compared
  if (!r.fields.empty() && !plan) {
    Json compared = Json::array();
    Json differs = Json::array();
    for (const FieldComparison& field : r.fields) {
      compared.push_back({{"field", field.field}, {"chip", field.chip}, {"wanted", field.wanted}});
      if (field.Differs()) differs.push_back(field.field);
    }
    doc["compared"] = compared;
    doc["differs"] = differs;
  }
  if (r.dryRun) {
    doc["dry_run"] = true;
    if (!r.wouldDo.empty()) doc["would"] = r.wouldDo;
    if (r.programmed || r.trimProgrammed) {
      Json would = r.programmed ? HeldJson(*r.programmed, r.trimProgrammed) : Json::object();
      if (r.programmed) would.erase("part");
      if (!r.programmed) would["trim"] = *r.trimProgrammed;
      doc["would_write"] = would;
    }
    Json changes = Json::array();
    for (const FieldComparison& field : Shown(r.fields)) {
      changes.push_back({{"field", field.field}, {"from", field.chip}, {"to", field.wanted}, {"changes", field.Differs()}});
    }
    if (plan && !r.fields.empty()) doc["changes"] = changes;
  }
  if (r.before) doc["before"] = HeldJson(r.before->configByte, r.before->trim);
  if (!r.settingsFile.empty()) doc["settings_file"] = r.settingsFile;
  if (r.ranSeconds) {
    doc["seconds"] = std::round(*r.ranSeconds * 1000.0) / 1000.0;
    doc["ended_by"] = r.endedBy;
    doc["pins"] = r.pins;
  }
  if (!r.savedTo.empty()) doc["saved"] = r.savedTo;
  if (r.Failed()) {
    doc["error"] = RawText(r.failure.text);
    doc["exit_code"] = ExitCodeOf(r.failure);
  }
  // A path that is not UTF-8 is written with U+FFFD where it is not.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace quillon::cli
