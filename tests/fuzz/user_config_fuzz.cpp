// quillonctl's configuration file: any text either sets defaults and
// aliases or is an error naming the file and a line of it, with no control
// character shown. What it sets keeps the file's rules (a driver of the
// table, values never empty, aliases well formed, never serial-like, never
// alike but for letter case, never standing for another alias), and the
// same settings written out again read back the same.
//
// Input: the file's text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "link/printable_text.h"
#include "options/driver_table.h"
#include "options/user_config.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using quillon::ConfigAlias;
using quillon::ConfigValue;
using quillon::UserConfig;

const std::string kPath = "fuzz.conf";

bool SameValue(const std::optional<ConfigValue>& a, const std::optional<ConfigValue>& b) {
  return a.has_value() == b.has_value() && (!a || a->value == b->value);
}

bool Same(const UserConfig& a, const UserConfig& b) {
  if (!SameValue(a.driver, b.driver) || !SameValue(a.backup, b.backup) || !SameValue(a.log, b.log) ||
      !SameValue(a.report, b.report) || a.aliases.size() != b.aliases.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.aliases.size(); ++i) {
    if (a.aliases[i].name != b.aliases[i].name || a.aliases[i].serial != b.aliases[i].serial) return false;
  }
  return true;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

void CheckValue(const std::optional<ConfigValue>& value) {
  if (!value) return;
  FUZZ_CHECK(!value->value.empty() && value->line >= 1);
}

std::string WrittenOut(const UserConfig& config) {
  std::string text = "[defaults]\n";
  for (const auto& [key, value] : {std::pair{"driver", &config.driver}, std::pair{"backup", &config.backup},
                                   std::pair{"log", &config.log}, std::pair{"report", &config.report}}) {
    if (*value) text += std::string(key) + " = " + (*value)->value + "\n";
  }
  text += "[aliases]\n";
  for (const ConfigAlias& alias : config.aliases) text += alias.name + " = " + alias.serial + "\n";
  return text;
}

bool StartsWithHome(const std::optional<ConfigValue>& value) { return value && value->value.front() == '~'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const quillon::UserConfigRead read = quillon::ParseUserConfig(text, kPath);
  FUZZ_CHECK(read.config.found && read.config.path == kPath);
  if (!read.error.empty()) {
    const std::string shown = quillon::ShownText(read.error);
    FUZZ_CHECK(shown.rfind(kPath + ":", 0) == 0);
    const std::size_t digits = shown.find_first_not_of("0123456789", kPath.size() + 1);
    FUZZ_CHECK(digits > kPath.size() + 1 && digits != std::string::npos && shown[digits] == ':');
    for (const char c : shown) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    FUZZ_CHECK(!read.config.SetsAnything());
    return 0;
  }
  const UserConfig& config = read.config;
  CheckValue(config.driver);
  CheckValue(config.backup);
  CheckValue(config.log);
  CheckValue(config.report);
  if (config.driver) FUZZ_CHECK(quillon::FindDriver(config.driver->value) != nullptr);
  for (const ConfigAlias& alias : config.aliases) {
    FUZZ_CHECK(!alias.name.empty() && alias.name.size() <= quillon::kMaxAliasLength && !alias.serial.empty());
    FUZZ_CHECK(alias.name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") ==
               std::string::npos);
    FUZZ_CHECK(alias.name.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos);
    FUZZ_CHECK(config.FindAlias(alias.serial) == nullptr);
    for (const ConfigAlias& other : config.aliases) {
      FUZZ_CHECK(&other == &alias || Lowered(other.name) != Lowered(alias.name));
    }
  }
  // A home folder that itself begins with '~' would be expanded again.
  if (StartsWithHome(config.backup) || StartsWithHome(config.log) || StartsWithHome(config.report)) return 0;
  const quillon::UserConfigRead again = quillon::ParseUserConfig(WrittenOut(config), kPath);
  FUZZ_CHECK(again.error.empty());
  FUZZ_CHECK(Same(again.config, config));
  return 0;
}
