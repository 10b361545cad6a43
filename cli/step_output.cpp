#include "cli/step_output.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "chip/printable_text.h"
#include "chip/trim_text.h"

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

}  // namespace

std::string FormatText(const StepReport& r) {
  std::string line;
  auto add = [&line](const std::string& key, const std::string& value) {
    line += (line.empty() ? "" : " ") + key + "=" + value;
  };
  if (r.config) {
    add("part", std::string(NameOf(r.config->part)));
    add("counter", std::string(NameOf(r.config->counter)));
    add("mode", std::string(NameOf(r.config->mode)));
    add("power", std::string(NameOf(r.config->power)));
    add("trip", std::string(NameOf(r.config->trip)));
    add("config", Hex(r.configByte));
  }
  if (r.trim) add("trim", std::to_string(*r.trim));
  if (r.trimSkipped) add("trim", "skipped");
  if (!r.level.empty()) line += (line.empty() ? "" : " ") + r.level;
  if (r.verified) add("verified", *r.verified ? "yes" : "no");
  if (!r.savedTo.empty()) add("saved", PrintableText(r.savedTo));
  if (line.empty()) return {};
  return r.step + ": " + line + "\n";
}

std::string FormatJson(const StepReport& r) {
  Json doc;
  doc["step"] = r.step;
  if (r.config) {
    doc["part"] = NameOf(r.config->part);
    doc["part_code"] = Code(r.config->part);
    doc["counter"] = NameOf(r.config->counter);
    doc["counter_code"] = Code(r.config->counter);
    doc["mode"] = NameOf(r.config->mode);
    doc["mode_code"] = Code(r.config->mode);
    doc["power"] = NameOf(r.config->power);
    doc["power_code"] = Code(r.config->power);
    doc["trip"] = NameOf(r.config->trip);
    doc["trip_code"] = Code(r.config->trip);
    doc["config"] = r.configByte;
  }
  if (r.programmed) doc["programmed"] = *r.programmed;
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
  if (!r.savedTo.empty()) doc["saved"] = r.savedTo;
  if (r.exitCode != 0) {
    doc["error"] = r.error;
    doc["exit_code"] = r.exitCode;
  }
  // A path that is not UTF-8 is written with U+FFFD where it is not.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace quillon::cli
