#include "chip/settings_file.h"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <string_view>

#include "chip/trim_text.h"

namespace quillon {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "quillon-settings";

// The line a field's key stands on (1 when it is not written out).
int LineOf(const std::string& text, std::string_view field) {
  const std::string key = "\"" + std::string(field) + "\"";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return 1;
  int line = 1;
  for (std::size_t i = 0; i < at; ++i) line += text[i] == '\n';
  return line;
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
    error = "line " + std::to_string(LineOf(text, field)) + ": field \"" + std::string(field) + "\": " + what;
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
    if (!parsed) return Fail(field, "unknown value \"" + value + "\" (" + Choices(names) + ")");
    out = *parsed;
    return true;
  }
};

}  // namespace

std::string FormatSettings(const ChipSettings& settings) {
  Json doc;
  doc["format"] = kFormat;
  doc["version"] = kSettingsVersion;
  if (settings.partKnown) doc["part"] = NameOf(settings.config.part);
  doc["counter"] = NameOf(settings.config.counter);
  doc["mode"] = NameOf(settings.config.mode);
  doc["power"] = NameOf(settings.config.power);
  doc["trip"] = NameOf(settings.config.trip);
  if (settings.trim) doc["trim"] = *settings.trim;
  return doc.dump(2) + "\n";
}

SettingsParse ParseSettings(const std::string& text) {
  SettingsParse result;
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::exception& e) {
    // A syntax error names the line and column; a number too large for any
    // type (1e400) says so. The library's "[json.exception...]" tag goes.
    std::string what = e.what();
    if (const auto at = what.find("] "); what.rfind("[json.exception.", 0) == 0 && at != std::string::npos) {
      what.erase(0, at + 2);
    }
    result.error = "not a settings file: " + what;
    return result;
  }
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
    r.Fail("version", "version " + version->dump() + " is not supported (this program reads version " +
                          std::to_string(kSettingsVersion) + ")");
    return fail();
  }

  ChipSettings s;
  ChipPart part = ChipPart::ZT7410;
  if (!r.Name("part", ParseChipPart, ChipPartNames(), part, false)) return fail();
  s.partKnown = doc.contains("part");
  s.config.part = part;
  if (!r.Name("counter", ParseCounter, CounterNames(), s.config.counter)) return fail();
  if (!r.Name("mode", ParseOpMode, OpModeNames(), s.config.mode)) return fail();
  if (!r.Name("power", ParsePowerMode, PowerModeNames(), s.config.power)) return fail();
  if (!r.Name("trip", ParseTripLevels, TripLevelNames(), s.config.trip)) return fail();
  if (const auto trim = doc.find("trim"); trim != doc.end()) {
    const std::optional<long long> value = WholeNumber(*trim);
    if (!value || *value < kTrimMin || *value > kTrimMax) {
      r.Fail("trim", "must be a whole number from -127 to 127, not " + trim->dump());
      return fail();
    }
    s.trim = static_cast<int>(*value);
  }
  for (const auto& item : doc.items()) {
    static constexpr std::string_view kKnown[] = {"format", "version", "part", "counter",
                                                  "mode",   "power",   "trip", "trim"};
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
  std::ifstream in(path, std::ios::binary);
  if (!in) return SettingsParse{std::nullopt, "cannot read \"" + path + "\""};
  std::ostringstream text;
  text << in.rdbuf();
  SettingsParse parsed = ParseSettings(text.str());
  if (!parsed.settings) parsed.error = path + ": " + parsed.error;
  return parsed;
}

bool SaveSettingsFile(const std::string& path, const ChipSettings& settings, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << FormatSettings(settings);
  if (out) out.flush();
  if (!out) {
    error = "cannot write \"" + path + "\"";
    return false;
  }
  return true;
}

}  // namespace quillon
