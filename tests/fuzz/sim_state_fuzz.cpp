// The simulated kit's state file (quillonctl's --sim-state): any text either loads a chip whose
// registers are exactly the whole numbers the document holds (0..255, the
// configuration without bit 7), or is refused with a reason naming the
// file (a zero byte anywhere always is, with its line); a loaded state
// written out again loads the same. An error shows no control character.
//
// Input: the document.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "link/printable_text.h"
#include "options/sim_state.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The document's number exactly, or -1 when it is not a whole number 0..255.
int Byte(const nlohmann::ordered_json& value) {
  if (value.is_number_unsigned()) {
    const std::uint64_t n = value.get<std::uint64_t>();
    return n <= 0xFF ? static_cast<int>(n) : -1;
  }
  if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    return n >= 0 && n <= 0xFF ? static_cast<int>(n) : -1;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  if (size > 16384) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const SimStateLoad load = ParseSimState(text, "state.json: ");
  if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
    int line = 1;
    for (std::size_t i = 0; i < zero; ++i) line += text[i] == '\n';
    FUZZ_CHECK(!load.state);
    FUZZ_CHECK(load.error == "state.json: line " + std::to_string(line) + ": a zero byte; a state file is text only");
  }
  if (!load.state) {
    FUZZ_CHECK(load.error.rfind("state.json: ", 0) == 0 && load.error.size() > 12);
    for (const char c : quillon::ShownText(load.error)) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    return 0;
  }
  FUZZ_CHECK(load.error.empty());
  const SimState& s = *load.state;
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  FUZZ_CHECK(s.config <= 0x7F);

  const auto doc = nlohmann::ordered_json::parse(text);
  FUZZ_CHECK(ParseChipPart(doc.at("part").get<std::string>()) == s.part);
  FUZZ_CHECK(Byte(doc.at("config")) >= 0 && (Byte(doc.at("config")) & 0x7F) == s.config);
  FUZZ_CHECK(Byte(doc.at("trim_code")) == s.trimCode);

  nlohmann::ordered_json again;
  again["part"] = NameOf(s.part);
  again["config"] = s.config;
  again["trim_code"] = s.trimCode;
  const SimStateLoad reloaded = ParseSimState(again.dump(), "state.json: ");
  FUZZ_CHECK(reloaded.state && reloaded.state->part == s.part && reloaded.state->config == s.config &&
             reloaded.state->trimCode == s.trimCode);
  return 0;
}
