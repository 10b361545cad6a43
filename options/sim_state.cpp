/*
 * Carries a simulated kit's registers between a JSON text and the kit itself. On the way in,
 * LoadSimState reads the file, ParseSimState checks it into a SimState and SimKitOf makes kit
 * options from that. On the way out, StateOf takes the registers from a kit and SaveSimState
 * writes them as FormatSimState lays them out. Bit 7 of the configuration is dropped on the way
 * in, because the part is stored under its own key.
 */
#include "options/sim_state.h"

#include <nlohmann/json.hpp>

#include "chip/small_file.h"
#include "chip/strict_json.h"
#include "link/printable_text.h"

namespace quillon {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

SimStateLoad LoadSimState(const std::string& path) {
  const SmallFile file = ReadSmallFile(path);
  // A missing file is no error: state and error both stay empty, and the caller starts from its
  // own defaults.
  if (file.missing) return {};
  if (!file.text) return SimStateLoad{std::nullopt, file.error};
  // Made empty by the lock of a session that ended before it kept a state.
  if (file.text->empty()) return {};
  return ParseSimState(*file.text, Outside(path) + ": ");
}

// state is set only as the last step, so a result has either a state or an error, not both.
SimStateLoad ParseSimState(const std::string& text, const std::string& where) {
  SimStateLoad result;
  const StrictJson parsed = ParseStrictJson(text);
  switch (parsed.fault) {
    case StrictJson::Fault::None:
      break;
    case StrictJson::Fault::Syntax:
      result.error = where + "not a simulated kit state (" + Outside(parsed.syntax) + ")";
      return result;
    case StrictJson::Fault::ZeroByte:
      result.error = where + "line " + std::to_string(parsed.line) + ": a zero byte; a state file is text only";
      return result;
    case StrictJson::Fault::DuplicateKey:
      result.error = where + "line " + std::to_string(parsed.line) + ": \"" + Outside(parsed.key) +
                     "\" is given twice";
      return result;
  }
  try {
    const Json& doc = parsed.doc;
    SimState state;
    // at() throws for a missing key and get() for a wrong type; the catch below turns both into an
    // error text.
    const std::string part = doc.at("part").get<std::string>();
    const auto chipPart = ParseChipPart(part);
    if (!chipPart) {
      result.error = where + "unknown part \"" + Outside(part) + "\"";
      return result;
    }
    state.part = *chipPart;
    // Whole numbers only, compared before any conversion: a get<int>() of
    // 4294967297 or 1e300 would wrap or be undefined.
    const Json& config = doc.at("config");
    const Json& trim = doc.at("trim_code");
    auto byte = [](const Json& value) {
      // Unsigned values are compared as unsigned, since one above the signed 64-bit range would
      // not survive the other branch. A number with a fraction or exponent, such as 131.0, is
      // neither kind and is refused.
      return value.is_number_unsigned() ? value.get<std::uint64_t>() <= 0xFF
                                        : value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                                              value.get<std::int64_t>() <= 0xFF;
    };
    if (!byte(config) || !byte(trim)) {
      result.error = where + "\"config\" and \"trim_code\" must be 0..255";
      return result;
    }
    // A stored 131 (0x83) becomes 3 here; the bit taken away repeats what "part" says.
    state.config = static_cast<std::uint8_t>(config.get<std::int64_t>() & 0x7F);
    state.trimCode = static_cast<std::uint8_t>(trim.get<std::int64_t>());
    result.state = state;
  } catch (const Json::exception& e) {
    result.error = where + "not a simulated kit state (" + Outside(e.what()) + ")";
  }
  return result;
}

// The ordered JSON type writes the keys in the order they are added here.
std::string FormatSimState(const SimState& state, int busWrites) {
  Json doc;
  doc["part"] = NameOf(state.part);
  doc["config"] = state.config;
  doc["trim_code"] = state.trimCode;
  doc["bus_writes"] = busWrites;
  return doc.dump(2) + "\n";
}

bool SaveSimState(const std::string& path, const SimState& state, int busWrites, std::string& error) {
  return WriteKeptFile(path, FormatSimState(state, busWrites), error);
}

// Commit runs only after a Write that succeeded, so text that was not fully written is not put in
// place.
bool SaveSimState(KeptFile& file, const SimState& state, int busWrites, std::string& error) {
  if (file.Write(FormatSimState(state, busWrites)) && file.Commit()) return true;
  error = file.Error();
  return false;
}

SimKitOptions SimKitOf(const SimState& state) {
  SimKitOptions kit;
  // The part is carried by internalCap alone, hence the mask on config: a state made by StateOf
  // still has bit 7 in it.
  kit.internalCap = state.part == ChipPart::ZT7410C;
  kit.config = static_cast<std::uint8_t>(state.config & 0x7F);
  kit.trim = state.trimCode;
  return kit;
}

SimState StateOf(const SimKit& kit) {
  // As a read shows them: bit 7 tells the part, stuck bits read stuck.
  return SimState{kit.InternalCap() ? ChipPart::ZT7410C : ChipPart::ZT7410, kit.Config(), kit.Trim()};
}

}  // namespace quillon
