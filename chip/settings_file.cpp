#include "chip/settings_file.h"

#include <array>
#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "chip/small_file.h"
#include "chip/strict_json.h"
#include "link/printable_text.h"

namespace quillon {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "quillon-settings";

// The counter's names in a file: the register's, and "none" for code 7.
constexpr std::array<std::string_view, 8> kFileCounterNames = {"1", "10", "100", "1K", "10K", "100K", "1M", "none"};

std::optional<Counter> ParseFileCounter(std::string_view name) {
  if (const auto counter = ParseCounter(name)) return counter;
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "none") return Counter::None;
  return std::nullopt;
}

// A whole number that fits a long long; none for anything else (the library
// would wrap a huge unsigned number into a small negative one).
std::optional<long long> WholeNumber(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<unsigned long long>();
    if (n > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
    return static_cast<long long>(n);
  }
  if (value.is_number_integer()) return value.get<long long>();
  return std::nullopt;
}

// A value of the document as it may be shown in a message.
std::string ShownValue(const Json& value) { return Outside(value.dump(-1, ' ', false, Json::error_handler_t::replace)); }

std::string Choices(std::span<const std::string_view> names) {
  std::string list;
  for (std::string_view name : names) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

struct Reader {
  const std::string& text;
  const Json& doc;
  std::string error;

  bool Fail(std::string_view field, const std::string& what) {
    error = "line " + std::to_string(LineOfKey(text, field)) + ": field \"" + Outside(field) + "\": " + what;
    return false;
  }

  // A string field parsed by one of the register's name parsers.
  template <typename T, typename Parse>
  bool Name(std::string_view field, Parse parse, std::span<const std::string_view> names, T& out,
            bool required = true) {
    const auto it = doc.find(std::string(field));
    if (it == doc.end()) return required ? Fail(field, "missing") : true;
    if (!it->is_string()) return Fail(field, "must be a name (" + Choices(names) + ")");
    const std::string value = it->template get<std::string>();
    const auto parsed = parse(value);
    if (!parsed) return Fail(field, "unknown value \"" + Outside(value) + "\" (" + Choices(names) + ")");
    out = *parsed;
    return true;
  }
};

}  // namespace

std::uint8_t ChipSettings::ConfigByte() const {
  return static_cast<std::uint8_t>(config.Encode() | (bit6 ? kUnusedConfigBit : 0));
}

std::string FormatSettings(const ChipSettings& settings) {
  Json doc;
  doc["format"] = kFormat;
  doc["version"] = kSettingsVersion;
  if (settings.partKnown) doc["part"] = NameOf(settings.config.part);
  doc["counter"] = NameOf(settings.config.counter);
  doc["mode"] = NameOf(settings.config.mode);
  doc["power"] = NameOf(settings.config.power);
  doc["trip"] = NameOf(settings.config.trip);
  if (settings.bit6) doc["bit6"] = 1;
  if (settings.trim) doc["trim"] = *settings.trim;
  return doc.dump(2) + "\n";
}

SettingsParse ParseSettings(const std::string& text) {
  SettingsParse result;
  const StrictJson parsed = ParseStrictJson(text);
  switch (parsed.fault) {
    case StrictJson::Fault::None:
      break;
    case StrictJson::Fault::Syntax:
      result.error = "not a settings file: " + Outside(parsed.syntax);
      return result;
    case StrictJson::Fault::ZeroByte:
      result.error = "line " + std::to_string(parsed.line) +
                     ": a zero byte; a settings file is text, and nothing may follow its document";
      return result;
    case StrictJson::Fault::DuplicateKey:
      result.error = "line " + std::to_string(parsed.line) + ": field \"" + Outside(parsed.key) +
                     "\": given twice; keep one";
      return result;
  }
  const Json& doc = parsed.doc;
  if (!doc.is_object()) {
    result.error = "line 1: not a settings file (a JSON object is expected)";
    return result;
  }
  Reader r{text, doc, {}};
  auto fail = [&] {
    result.error = r.error;
    return result;
  };
  const auto format = doc.find("format");
  if (format == doc.end() || !format->is_string() || format->get<std::string>() != kFormat) {
    r.Fail("format", std::string("must be \"") + kFormat + "\"");
    return fail();
  }
  const auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer()) {
    r.Fail("version", "missing or not a whole number");
    return fail();
  }
  if (WholeNumber(*version) != kSettingsVersion) {
    r.Fail("version", "version " + ShownValue(*version) + " is not supported (this program reads version " +
                          std::to_string(kSettingsVersion) + ")");
    return fail();
  }

  ChipSettings s;
  ChipPart part = ChipPart::ZT7410;
  if (!r.Name("part", ParseChipPart, ChipPartNames(), part, false)) return fail();
  s.partKnown = doc.contains("part");
  s.config.part = part;
  if (!r.Name("counter", ParseFileCounter, std::span<const std::string_view>(kFileCounterNames), s.config.counter)) {
    return fail();
  }
  if (!r.Name("mode", ParseOpMode, OpModeNames(), s.config.mode)) return fail();
  if (!r.Name("power", ParsePowerMode, PowerModeNames(), s.config.power)) return fail();
  if (!r.Name("trip", ParseTripLevels, TripLevelNames(), s.config.trip)) return fail();
  if (const auto bit6 = doc.find("bit6"); bit6 != doc.end()) {
    const std::optional<long long> value = WholeNumber(*bit6);
    if (!value || (*value != 0 && *value != 1)) {
      r.Fail("bit6", "must be 0 or 1, not " + ShownValue(*bit6));
      return fail();
    }
    s.bit6 = *value == 1;
  }
  if (const auto trim = doc.find("trim"); trim != doc.end()) {
    const std::optional<long long> value = WholeNumber(*trim);
    if (!value || *value < kSettingsTrimMin || *value > kSettingsTrimMax) {
      r.Fail("trim", "must be a whole number from -127 to 127 (or 128, the register's top code), not " +
                         ShownValue(*trim));
      return fail();
    }
    s.trim = static_cast<int>(*value);
  }
  for (const auto& item : doc.items()) {
    static constexpr std::string_view kKnown[] = {"format", "version", "part", "counter", "mode",
                                                  "power",  "trip",    "bit6", "trim"};
    bool known = false;
    for (std::string_view k : kKnown) known = known || item.key() == k;
    if (!known) {
      r.Fail(item.key(), "unknown field");
      return fail();
    }
  }
  result.settings = s;
  return result;
}

SettingsParse LoadSettingsFile(const std::string& path) {
  const SmallFile file = ReadSmallFile(path);
  if (!file.text) return SettingsParse{std::nullopt, file.error};
  SettingsParse parsed = ParseSettings(*file.text);
  if (!parsed.settings) parsed.error = Outside(path) + ": " + parsed.error;
  return parsed;
}

bool SaveSettingsFile(const std::string& path, const ChipSettings& settings, std::string& error) {
  return WriteKeptFile(path, FormatSettings(settings), error);
}

bool SaveSettings(KeptFile& file, const ChipSettings& settings, std::string& error) {
  if (file.Write(FormatSettings(settings)) && file.Commit()) return true;
  error = file.Error();
  return false;
}

}  // namespace quillon
