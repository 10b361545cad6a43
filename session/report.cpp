/*
 * Turns kit records into JSON or CSV lines and passes them to a report file or an append function
 * as the kits finish. Both formats take the configuration from DecodedOf, so they show the same
 * values. In ReportWriter, Begin, Record and Finish write through Add, which puts a CSV header
 * that is still due before the first text and writes nothing more after a failure. Begin takes no
 * lock, so it belongs before the threads that call Record start.
 */
#include "session/report.h"

#include <cstdio>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>

#include "chip/config_register.h"
#include "link/printable_text.h"

namespace quillon {
namespace {

using Json = nlohmann::ordered_json;

Json Value(const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); }
Json Text(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json Registers(const RegisterValues& values) {
  const DecodedConfig decoded = DecodedOf(values.config);
  Json doc;
  doc["config"] = Value(decoded.config);
  doc["counter"] = Text(decoded.counter);
  doc["mode"] = Text(decoded.mode);
  doc["power"] = Text(decoded.power);
  doc["trip"] = Text(decoded.trip);
  doc["trim"] = Value(values.trim);
  return doc;
}

std::string SecondsField(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// RFC 4180: a field with a comma, quote or line break is quoted, its
// quotes doubled. Text that a spreadsheet would take for a formula (it
// begins with '=', '+', '-', '@', a tab or a carriage return) gets a
// leading apostrophe, and is quoted, so it is read as the text it is.
std::string CsvText(const std::string& text) {
  // The text =1 comes out as "'=1" with its quotes, and a"b as "a""b"; plain text without a comma,
  // quote or line break is returned unchanged.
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

// Numbers do not go through CsvText, so a trim of -5 stays -5 and gets no apostrophe for its minus
// sign.
std::string CsvNumber(const std::optional<int>& value) { return value ? std::to_string(*value) : std::string(); }

// Adds six fields, empty ones included, in the order of the inner list in CsvHeader; change both
// together or the columns shift.
void AddCsvRegisters(std::vector<std::string>& fields, const RegisterValues& values) {
  const DecodedConfig decoded = DecodedOf(values.config);
  fields.push_back(CsvNumber(decoded.config));
  fields.push_back(decoded.counter);
  fields.push_back(decoded.mode);
  fields.push_back(decoded.power);
  fields.push_back(decoded.trip);
  fields.push_back(CsvNumber(values.trim));
}

}  // namespace

std::string FormatJsonLine(const KitRecord& r) {
  Json doc;
  doc["index"] = r.index;
  doc["serial"] = r.serial;
  doc["usb_path"] = Text(r.usbPath);
  doc["part"] = Text(r.part);
  doc["before"] = Registers(r.before);
  doc["programmed"] = Registers(r.programmed);
  doc["read_back"] = Registers(r.readBack);
  doc["verified"] = r.verified ? Json(*r.verified) : Json(nullptr);
  doc["exit_code"] = r.exitCode;
  doc["failed_step"] = Text(r.failedStep);
  doc["error"] = Text(RawText(r.error));  // JSON escapes the outside text itself
  // Parsed back into a number, so the JSON holds a value rounded to three decimals and not a
  // string: 0.41237 becomes 0.412.
  doc["seconds"] = Json::parse(SecondsField(r.seconds));
  doc["time"] = Text(r.time);
  doc["version"] = Text(r.version);
  doc["settings_file"] = Text(r.settingsFile);
  doc["backup"] = Text(r.backup);
  doc["dry_run"] = r.dryRun;
  doc["attempts"] = r.attempts;
  // A serial number that is not UTF-8 is written with U+FFFD where it is not.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Gives 33 columns: 4, then 3 times 6 for the registers, then 11. FormatCsvLine must push its
// fields in this same order.
std::string CsvHeader() {
  std::string header = "index,serial,usb_path,part";
  for (const char* registers : {"before", "programmed", "read_back"}) {
    for (const char* field : {"config", "counter", "mode", "power", "trip", "trim"}) {
      header += std::string(",") + registers + "_" + field;
    }
  }
  return header + ",verified,exit_code,failed_step,error,seconds,time,version,settings_file,backup,dry_run,attempts\n";
}

std::string FormatCsvLine(const KitRecord& r) {
  std::vector<std::string> fields = {std::to_string(r.index), CsvText(r.serial), CsvText(r.usbPath), CsvText(r.part)};
  AddCsvRegisters(fields, r.before);
  AddCsvRegisters(fields, r.programmed);
  AddCsvRegisters(fields, r.readBack);
  fields.push_back(r.verified ? (*r.verified ? "yes" : "no") : "");
  fields.push_back(std::to_string(r.exitCode));
  fields.push_back(CsvText(r.failedStep));
  fields.push_back(CsvText(ShownText(r.error)));
  fields.push_back(SecondsField(r.seconds));
  fields.push_back(CsvText(r.time));
  fields.push_back(CsvText(r.version));
  fields.push_back(CsvText(r.settingsFile));
  fields.push_back(CsvText(r.backup));
  fields.push_back(r.dryRun ? "yes" : "no");
  fields.push_back(std::to_string(r.attempts));
  std::string line;
  bool first = true;
  for (const std::string& field : fields) {
    line += (first ? "" : ",") + field;
    first = false;
  }
  return line + "\n";
}

DecodedConfig DecodedOf(const std::optional<int>& byte) {
  DecodedConfig decoded;
  if (!byte) return decoded;
  const ConfigRegister config = ConfigRegister::Decode(static_cast<std::uint8_t>(*byte));
  // Bit 7 tells the part and is masked off here: a byte of 187 as read and one of 59 as programmed
  // both show as 59.
  decoded.config = *byte & 0x7F;
  decoded.counter = NameOf(config.counter);
  decoded.mode = NameOf(config.mode);
  decoded.power = NameOf(config.power);
  decoded.trip = NameOf(config.trip);
  return decoded;
}

// Add("") writes the header alone. A report that is neither appended nor in place returns true
// untouched, its header waiting for the first record.
bool ReportWriter::Begin() {
  if (appender_.append) return !headerDue_ || Add("");
  return file_ == nullptr || !file_->InPlace() || !headerDue_ || Add("");
}

void ReportWriter::Record(const KitRecord& record) {
  // Kits finish on their own threads; the lock keeps their lines whole and lets only one of them
  // write the header. A failure is not returned but kept for Failed().
  const std::lock_guard<std::mutex> hold(lock_);
  Add(format_ == ReportFormat::Csv ? FormatCsvLine(record) : FormatJsonLine(record));
}

bool ReportWriter::Finish() {
  const std::lock_guard<std::mutex> hold(lock_);
  if (appender_.append) return !failed_.load();
  if (file_ == nullptr) return true;
  // No record was written, so the header goes in now and the CSV still has its column names.
  if (headerDue_) Add("");
  // Commit is skipped after a failed write, so an incomplete report does not take the old one's
  // place.
  if (!failed_.load() && !file_->Commit()) failed_.store(true);
  return !failed_.load();
}

// Call this only after a failure: with neither a file nor an append function failed_ is never set,
// and file_ would be null here.
std::string ReportWriter::Error() const {
  if (appender_.append) return appender_.whyNot();
  std::string text = file_->Error();
  if (!file_->InPlace() && !file_->NewPath().empty()) {
    file_->LeaveBehind();
    text += "; the records written so far are in \"" + Outside(file_->NewPath()) + "\"";
  }
  return text;
}

bool ReportWriter::Add(const std::string& line) {
  if ((file_ == nullptr && !appender_.append) || failed_.load()) return false;
  // The header and the first line go out in one write.
  const std::string text = headerDue_ ? CsvHeader() + line : line;
  headerDue_ = false;
  if (appender_.append ? appender_.append(text) : file_->Write(text)) return true;
  failed_.store(true);
  return false;
}

}  // namespace quillon
