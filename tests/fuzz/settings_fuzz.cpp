// The settings file: any text either gives settings or an error that
// names where; settings that parse hold what the document says, are
// written out again in a form that parses to the same settings, and that
// form is a fixed point. Refused besides what the JSON grammar refuses: a
// zero byte anywhere (the JSON library stops reading there) and a key given
// twice in one object (it keeps the last). An error shows no control
// character, whatever the document held.
//
// Input: the document.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "chip/settings_file.h"
#include "link/printable_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using quillon::ChipSettings;
using Json = nlohmann::ordered_json;

bool Same(const ChipSettings& a, const ChipSettings& b) {
  return a.config == b.config && a.partKnown == b.partKnown && a.trim == b.trim && a.bit6 == b.bit6;
}

// Whether any object of the document holds a key twice, by the library's
// own event reader (not the parser's callback the settings file uses).
class KeyWatcher : public nlohmann::json_sax<Json> {
 public:
  bool twice = false;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    keys_.emplace_back();
    return true;
  }
  bool key(string_t& key) override {
    if (!keys_.empty() && !keys_.back().insert(key).second) twice = true;
    return true;
  }
  bool end_object() override {
    keys_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  std::vector<std::set<std::string>> keys_;
};

bool HasControlCharacter(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const quillon::SettingsParse parsed = quillon::ParseSettings(text);
  if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
    int line = 1;
    for (std::size_t i = 0; i < zero; ++i) line += text[i] == '\n';
    FUZZ_CHECK(!parsed.settings);
    FUZZ_CHECK(parsed.error.rfind("line " + std::to_string(line) + ": a zero byte", 0) == 0);
  }
  KeyWatcher watcher;
  if (text.find('\0') == std::string::npos && Json::sax_parse(text, &watcher) && watcher.twice) {
    FUZZ_CHECK(!parsed.settings);
    FUZZ_CHECK(parsed.error.find("\": given twice; keep one") != std::string::npos);
  }
  if (!parsed.settings) {
    FUZZ_CHECK(!parsed.error.empty());
    FUZZ_CHECK(parsed.error.rfind("line ", 0) == 0 || parsed.error.rfind("not a settings file: ", 0) == 0);
    FUZZ_CHECK(!HasControlCharacter(quillon::ShownText(parsed.error)));
    return 0;
  }
  FUZZ_CHECK(parsed.error.empty());
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  FUZZ_CHECK(!watcher.twice);
  const ChipSettings& s = *parsed.settings;

  // What the document says, read by the JSON library alone (which refuses
  // anything after the document but a zero byte).
  const auto doc = Json::parse(text);
  FUZZ_CHECK(s.partKnown == doc.contains("part"));
  FUZZ_CHECK(s.trim.has_value() == doc.contains("trim"));
  FUZZ_CHECK(s.bit6 == (doc.contains("bit6") && doc.at("bit6") == 1));
  FUZZ_CHECK(((s.ConfigByte() & 0x40) != 0) == s.bit6);
  FUZZ_CHECK((s.ConfigByte() & 0x80) == 0);
  if (s.trim) {
    FUZZ_CHECK(*s.trim >= -127 && *s.trim <= 128);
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
  FUZZ_CHECK(again.settings->ConfigByte() == s.ConfigByte());
  FUZZ_CHECK(quillon::FormatSettings(*again.settings) == written);
  return 0;
}
