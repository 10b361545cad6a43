#include "chip/settings_file.h"
#include "link/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon::test {
namespace {

// Whatever a chip reads as, its file programs back the same bits: every
// configuration byte (counter code 7 and bit 6 included, bit 7 the part)
// with every trim code (255 a trim of 128).
TEST(SettingsFile, EveryRegisterValueSurvivesARoundTrip) {
  for (int byte = 0; byte < 256; ++byte) {
    for (int code = 0; code < 256; ++code) {
      ChipSettings s;
      s.config = ConfigRegister::Decode(static_cast<std::uint8_t>(byte));
      s.bit6 = (byte & 0x40) != 0;
      s.partKnown = true;
      if (s.config.part == ChipPart::ZT7410C) s.trim = code - 127;
      const SettingsParse back = ParseSettings(FormatSettings(s));
      ASSERT_TRUE(back.settings) << back.error;
      EXPECT_EQ(back.settings->ConfigByte(), byte & 0x7F) << byte;
      EXPECT_EQ(back.settings->config, s.config) << byte;
      EXPECT_EQ(back.settings->trim, s.trim) << byte << " " << code;
      if (s.config.part == ChipPart::ZT7410) break;  // no trim to vary
    }
  }
}

// A blank chip reads all ones; its file says so in words a person reads.
TEST(SettingsFile, ABlankChipHasASpellingOfItsOwn) {
  ChipSettings blank;
  blank.config = ConfigRegister::Decode(0xFF);
  blank.partKnown = true;
  blank.bit6 = true;
  blank.trim = 128;
  EXPECT_EQ(FormatSettings(blank),
            "{\n"
            "  \"format\": \"quillon-settings\",\n"
            "  \"version\": 1,\n"
            "  \"part\": \"ZT7410C\",\n"
            "  \"counter\": \"none\",\n"
            "  \"mode\": \"monostable\",\n"
            "  \"power\": \"low\",\n"
            "  \"trip\": \"low\",\n"
            "  \"bit6\": 1,\n"
            "  \"trim\": 128\n"
            "}\n");
  const SettingsParse p = ParseSettings(
      R"({"format":"quillon-settings","version":1,"counter":"None","mode":"monostable","power":"low","trip":"low",
          "bit6":0})");
  ASSERT_TRUE(p.settings) << p.error;
  EXPECT_EQ(p.settings->ConfigByte(), 0x3F);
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
      {head + "\"counter\": \"2K\",\n\"mode\": \"astable\"\n}",
       "line 4: field \"counter\": unknown value \"2K\" (1, 10, 100, 1K, 10K, 100K, 1M, none)"},
      {head + "\"counter\": 3\n}", "line 4: field \"counter\": must be a name"},
      {head + rest + ",\n\"trim\": 129\n}",
       "line 8: field \"trim\": must be a whole number from -127 to 127 (or 128, the register's top code), not 129"},
      {head + rest + ",\n\"trim\": 1.5\n}",
       "line 8: field \"trim\": must be a whole number from -127 to 127 (or 128, the register's top code), not 1.5"},
      {head + rest + ",\n\"trim\": 18446744073709551615\n}",
       "line 8: field \"trim\": must be a whole number from -127 to 127 (or 128, the register's top code), not "
       "18446744073709551615"},
      {head + rest + ",\n\"bit6\": 2\n}", "line 8: field \"bit6\": must be 0 or 1, not 2"},
      {head + rest + ",\n\"trim\": 1e400\n}", "not a settings file: number overflow parsing '1e400'"},
      {head + rest + ",\n\"part\": \"ZT7411\"\n}", "line 8: field \"part\": unknown value \"ZT7411\" (ZT7410, ZT7410C)"},
      {head + rest + ",\n\"colour\": \"red\"\n}", "line 8: field \"colour\": unknown field"},
      // A key given twice is refused where it comes the second time, whatever the values.
      {head + rest + ",\n\"counter\": \"1K\"\n}", "line 8: field \"counter\": given twice; keep one"},
      {head + rest + ",\n\"trim\": 1,\n\"trim\" : 2\n}", "line 9: field \"trim\": given twice; keep one"},
      // Nothing may follow the document: neither text nor a zero byte
      // (after which the JSON library would stop reading).
      {head + rest + "\n}\nx", "not a settings file: parse error at line 9, column 1"},
      {head + rest + "\n}\n" + std::string(1, '\0') + "\"colour\": 1", "line 9: a zero byte; a settings file is text, and nothing may follow its document"},
      {head + std::string(1, '\0') + rest + "\n}", "line 4: a zero byte"},
      // Keys and values are shown with their control characters escaped.
      {head + rest + ",\n\"\\u001b[2Jx\": 1\n}", "line 8: field \"\\x1B[2Jx\": unknown field"},
      {head + "\"counter\": \"\\u001b]0;owned\\u0007\"\n}",
       "line 4: field \"counter\": unknown value \"\\x1B]0;owned\\x07\" (1, 10, 100, 1K, 10K, 100K, 1M, none)"},
  };
  for (const Case& c : cases) {
    const SettingsParse p = ParseSettings(c.text);
    EXPECT_FALSE(p.settings) << c.text;
    EXPECT_EQ(ShownText(p.error).rfind(c.error, 0), 0u) << "got: " << ShownText(p.error) << "\nwanted: " << c.error;
  }
}

TEST(SettingsFile, AFileThatCannotBeReadOrWrittenIsNamedWithTheReason) {
  EXPECT_EQ(ShownText(LoadSettingsFile("/nonexistent/s.json").error),
            "cannot read \"/nonexistent/s.json\": No such file or directory");
  EXPECT_EQ(ShownText(LoadSettingsFile("/dev/zero").error), "\"/dev/zero\" is larger than 1 MiB, far more than such a file holds");
  std::string error;
  EXPECT_FALSE(SaveSettingsFile("/nonexistent/s.json", ChipSettings{}, error));
  EXPECT_EQ(ShownText(error), "cannot write \"/nonexistent/s.json\": the folder \"/nonexistent\" does not exist");
}

}  // namespace
}  // namespace quillon::test
