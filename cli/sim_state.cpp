#include "cli/sim_state.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quillon::cli {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

SimStateLoad LoadSimState(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return ParseSimState(text.str(), path + ": ");
}

SimStateLoad ParseSimState(const std::string& text, const std::string& where) {
  SimStateLoad result;
  try {
    const Json doc = Json::parse(text);
    SimState state;
    const std::string part = doc.at("part").get<std::string>();
    const auto parsed = ParseChipPart(part);
    if (!parsed) {
      result.error = where + "unknown part \"" + part + "\"";
      return result;
    }
    state.part = *parsed;
    // Whole numbers only, compared before any conversion: a get<int>() of
    // 4294967297 or 1e300 would wrap or be undefined.
    const Json& config = doc.at("config");
    const Json& trim = doc.at("trim_code");
    auto byte = [](const Json& value) {
      return value.is_number_unsigned() ? value.get<std::uint64_t>() <= 0xFF
                                        : value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                                              value.get<std::int64_t>() <= 0xFF;
    };
    if (!byte(config) || !byte(trim)) {
      result.error = where + "\"config\" and \"trim_code\" must be 0..255";
      return result;
    }
    state.config = static_cast<std::uint8_t>(config.get<std::int64_t>() & 0x7F);
    state.trimCode = static_cast<std::uint8_t>(trim.get<std::int64_t>());
    result.state = state;
  } catch (const Json::exception& e) {
    result.error = where + "not a simulated kit state (" + e.what() + ")";
  }
  return result;
}

bool SaveSimState(const std::string& path, const SimState& state, int busWrites, std::string& error) {
  Json doc;
  doc["part"] = NameOf(state.part);
  doc["config"] = state.config;
  doc["trim_code"] = state.trimCode;
  doc["bus_writes"] = busWrites;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << doc.dump(2) << "\n";
  if (out) out.flush();
  if (!out) {
    error = "cannot write \"" + path + "\"";
    return false;
  }
  return true;
}

SimKitOptions SimKitOf(const SimState& state) {
  SimKitOptions kit;
  kit.internalCap = state.part == ChipPart::ZT7410C;
  kit.config = static_cast<std::uint8_t>(state.config & 0x7F);
  kit.trim = state.trimCode;
  return kit;
}

SimState StateOf(const SimKit& kit) {
  // As a read shows them: bit 7 tells the part, stuck bits read stuck.
  return SimState{kit.InternalCap() ? ChipPart::ZT7410C : ChipPart::ZT7410, kit.Config(), kit.Trim()};
}

}  // namespace quillon::cli
