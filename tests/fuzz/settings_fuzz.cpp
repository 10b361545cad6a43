// The settings file: any text either gives settings or an error that
// names where; settings that parse hold what the document says, are
// written out again in a form that parses to the same settings, and that
// form is a fixed point.
//
// Input: the document.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "chip/settings_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using quillon::ChipSettings;

bool Same(const ChipSettings& a, const ChipSettings& b) {
  return a.config == b.config && a.partKnown == b.partKnown && a.trim == b.trim;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const quillon::SettingsParse parsed = quillon::ParseSettings(text);
  if (!parsed.settings) {
    FUZZ_CHECK(!parsed.error.empty());
    FUZZ_CHECK(parsed.error.rfind("line ", 0) == 0 || parsed.error.rfind("not a settings file: ", 0) == 0);
    return 0;
  }
  FUZZ_CHECK(parsed.error.empty());
  const ChipSettings& s = *parsed.settings;

  // What the document says, read by the JSON library alone.
  const auto doc = nlohmann::ordered_json::parse(text);
  FUZZ_CHECK(s.partKnown == doc.contains("part"));
  FUZZ_CHECK(s.trim.has_value() == doc.contains("trim"));
  if (s.trim) {
    FUZZ_CHECK(*s.trim >= -127 && *s.trim <= 127);
    // Compared by hand: the library's own == takes a huge unsigned number
    // for the negative one it wraps to.
    const auto& trim = doc.at("trim");
    FUZZ_CHECK(trim.is_number_integer());
    if (trim.is_number_unsigned()) {
      FUZZ_CHECK(*s.trim >= 0 && trim.get<std::uint64_t>() == static_cast<std::uint64_t>(*s.trim));
    } else {
      FUZZ_CHECK(trim.get<std::int64_t>() == *s.trim);
    }
  }

  const std::string written = quillon::FormatSettings(s);
  const quillon::SettingsParse again = quillon::ParseSettings(written);
  FUZZ_CHECK(again.settings.has_value());
  FUZZ_CHECK(Same(*again.settings, s));
  FUZZ_CHECK(quillon::FormatSettings(*again.settings) == written);
  return 0;
}
