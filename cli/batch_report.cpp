#include "cli/batch_report.h"

#include <cstdio>
#include <string_view>
#include <nlohmann/json.hpp>

namespace quillon::cli {
namespace {

using Json = nlohmann::ordered_json;

Json Value(const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); }
Json Text(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json Registers(const RegisterValues& values) {
  Json doc;
  doc["config"] = Value(values.config);
  doc["trim"] = Value(values.trim);
  return doc;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// RFC 4180: a field with a comma, quote or line break is quoted, its
// quotes doubled. Text that a spreadsheet would take for a formula (it
// begins with '=', '+', '-', '@', a tab or a carriage return) gets a
// leading apostrophe, and is quoted, so it is read as the text it is.
std::string CsvText(const std::string& text) {
  const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
  const std::string field = formula ? "'" + text : text;
  if (!formula && field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string CsvNumber(const std::optional<int>& value) { return value ? std::to_string(*value) : std::string(); }

}  // namespace

std::string FormatJsonLine(const KitRecord& r) {
  Json doc;
  doc["index"] = r.index;
  doc["serial"] = r.serial;
  doc["part"] = Text(r.part);
  doc["before"] = Registers(r.before);
  doc["programmed"] = Registers(r.programmed);
  doc["read_back"] = Registers(r.readBack);
  doc["verified"] = r.verified ? Json(*r.verified) : Json(nullptr);
  doc["exit_code"] = r.exitCode;
  doc["failed_step"] = Text(r.failedStep);
  doc["error"] = Text(r.error);
  doc["seconds"] = Json::parse(Seconds(r.seconds));
  // A serial number that is not UTF-8 is written with U+FFFD where it is not.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string CsvHeader() {
  return "index,serial,part,before_config,before_trim,programmed_config,programmed_trim,read_back_config,"
         "read_back_trim,verified,exit_code,failed_step,error,seconds\n";
}

std::string FormatCsvLine(const KitRecord& r) {
  const std::string fields[] = {
      std::to_string(r.index),
      CsvText(r.serial),
      CsvText(r.part),
      CsvNumber(r.before.config),
      CsvNumber(r.before.trim),
      CsvNumber(r.programmed.config),
      CsvNumber(r.programmed.trim),
      CsvNumber(r.readBack.config),
      CsvNumber(r.readBack.trim),
      r.verified ? (*r.verified ? "yes" : "no") : "",
      std::to_string(r.exitCode),
      CsvText(r.failedStep),
      CsvText(r.error),
      Seconds(r.seconds),
  };
  std::string line;
  bool first = true;
  for (const std::string& field : fields) {
    line += (first ? "" : ",") + field;
    first = false;
  }
  return line + "\n";
}

}  // namespace quillon::cli
