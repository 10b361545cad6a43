#include "chip/settings_file.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon::test {
namespace {

TEST(SettingsFile, EveryRegisterValueSurvivesARoundTrip) {
  for (int byte = 0; byte < 256; ++byte) {
    if ((byte & 0x07) == 0x07 || (byte & 0x40) != 0) continue;  // no name for counter 7; bit 6 unused
    ChipSettings s;
    s.config = ConfigRegister::Decode(static_cast<std::uint8_t>(byte));
    s.partKnown = true;
    if (s.config.part == ChipPart::ZT7410C) s.trim = byte % 255 - 127;
    const SettingsParse back = ParseSettings(FormatSettings(s));
    ASSERT_TRUE(back.settings) << back.error;
    EXPECT_EQ(back.settings->config, s.config) << byte;
    EXPECT_EQ(back.settings->trim, s.trim) << byte;
  }
}

TEST(SettingsFile, NamesAreReadInAnyLetterCaseAndPartAndTrimMayBeAbsent) {
  const SettingsParse p = ParseSettings(
      R"({"format":"quillon-settings","version":1,"counter":"100k","mode":"MONOSTABLE","power":"Low","trip":"low"})");
  ASSERT_TRUE(p.settings) << p.error;
  EXPECT_EQ(p.settings->config.Encode(), 0x3D);
  EXPECT_FALSE(p.settings->partKnown);
  EXPECT_FALSE(p.settings->trim);
}

// Every fault names its line and field.
TEST(SettingsFile, FaultsNameTheLineAndField) {
  const std::string head = "{\n\"format\": \"quillon-settings\",\n\"version\": 1,\n";
  const std::string rest = "\"counter\": \"1K\",\n\"mode\": \"astable\",\n\"power\": \"micro\",\n\"trip\": \"standard\"";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "not a settings file: parse error at line 1"},
      {"{\n\"format\": \"quillon-settings\",\n", "not a settings file: parse error at line 3"},
      {"[1, 2]", "line 1: not a settings file"},
      {"{\"format\": \"other\"}", "line 1: field \"format\": must be \"quillon-settings\""},
      {"{\n\"format\": \"quillon-settings\",\n\"version\": 2\n}", "line 3: field \"version\": version 2 is not supported"},
      {"{\n\"format\": \"quillon-settings\",\n\"version\": \"1\"\n}", "line 3: field \"version\": missing or not a whole number"},
      {head + "\"mode\": \"astable\"\n}", "line 1: field \"counter\": missing"},
      {head + "\"counter\": \"2K\",\n\"mode\": \"astable\"\n}", "line 4: field \"counter\": unknown value \"2K\" (1, 10, 100, 1K, 10K, 100K, 1M)"},
      {head + "\"counter\": 3\n}", "line 4: field \"counter\": must be a name"},
      {head + rest + ",\n\"trim\": 128\n}", "line 8: field \"trim\": must be a whole number from -127 to 127, not 128"},
      {head + rest + ",\n\"trim\": 1.5\n}", "line 8: field \"trim\": must be a whole number from -127 to 127, not 1.5"},
      {head + rest + ",\n\"trim\": 18446744073709551615\n}",
       "line 8: field \"trim\": must be a whole number from -127 to 127, not 18446744073709551615"},
      {head + rest + ",\n\"trim\": 1e400\n}", "not a settings file: number overflow parsing '1e400'"},
      {head + rest + ",\n\"part\": \"ZT7411\"\n}", "line 8: field \"part\": unknown value \"ZT7411\" (ZT7410, ZT7410C)"},
      {head + rest + ",\n\"colour\": \"red\"\n}", "line 8: field \"colour\": unknown field"},
  };
  for (const Case& c : cases) {
    const SettingsParse p = ParseSettings(c.text);
    EXPECT_FALSE(p.settings) << c.text;
    EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << "got: " << p.error << "\nwanted: " << c.error;
  }
}

TEST(SettingsFile, AFileThatCannotBeReadOrWrittenIsNamed) {
  EXPECT_EQ(LoadSettingsFile("/nonexistent/s.json").error, "cannot read \"/nonexistent/s.json\"");
  std::string error;
  EXPECT_FALSE(SaveSettingsFile("/nonexistent/s.json", ChipSettings{}, error));
  EXPECT_EQ(error, "cannot write \"/nonexistent/s.json\"");
}

}  // namespace
}  // namespace quillon::test
