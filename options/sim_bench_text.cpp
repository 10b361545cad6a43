/*
 * Turns command-line text into the kits of a SimBench. ApplySimKitText splits one text at its
 * commas, takes the first field as the serial number, finds or starts the kit of that name and
 * hands each further key=value to ApplyKey, which writes straight into the kit. Errors travel back
 * as text, and an empty string means success. AddNumberedSimKits fills the bench with copies of a
 * base kit instead.
 */
#include "options/sim_bench_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "chip/config_register.h"

namespace quillon {
namespace {

// Keeps empty pieces, so "a,,b" gives three and an empty text gives one; callers can therefore
// read the first piece without a check. The pieces are views into text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// What a serial number may hold: FTDI's are up to 15 printable characters;
// the separators of this text and blanks are left out.
bool ValidSerial(std::string_view serial) {
  if (serial.empty() || serial.size() > 15) return false;
  for (const char c : serial) {
    if (!std::isgraph(static_cast<unsigned char>(c)) || c == ',' || c == '=') return false;
  }
  return true;
}

// out is written only when value parses. The bounds passed in must lie within 0 to 255, or the
// cast to a byte would cut the number.
std::string Byte(std::string_view key, std::string_view value, long low, long high, std::uint8_t& out) {
  long number = 0;
  if (!ParseSimNumber(value, low, high, number)) {
    return std::string(key) + " must be a number from " + std::to_string(low) + " to " + std::to_string(high) +
           ", not '" + std::string(value) + "'";
  }
  out = static_cast<std::uint8_t>(number);
  return {};
}

std::string ApplyKey(std::string_view key, std::string_view value, SimKitOptions& kit) {
  if (key == "part") {
    const auto part = ParseChipPart(value);
    if (!part) return "part must be ZT7410 or ZT7410C, not '" + std::string(value) + "'";
    kit.internalCap = *part == ChipPart::ZT7410C;
    return {};
  }
  if (key == "config") return Byte(key, value, 0, 127, kit.config);
  if (key == "trim") {
    long trim = 0;
    if (!ParseSimNumber(value, -127, 127, trim)) return "trim must be from -127 to 127, not '" + std::string(value) + "'";
    // The register holds the trim shifted by 127, so -127 to 127 becomes 0 to 254: trim=-12 is
    // stored as 115.
    kit.trim = static_cast<std::uint8_t>(trim + 127);
    return {};
  }
  if (key == "fail-write") {
    long at = 0;
    if (!ParseSimNumber(value, 1, 1'000'000'000, at)) {
      return "fail-write must be a write number from 1, not '" + std::string(value) + "'";
    }
    kit.faults.writes.at = static_cast<int>(at);
    return {};
  }
  if (key == "stuck") {
    const std::vector<std::string_view> parts = Split(value, ':');
    if (parts.size() != 2) return "stuck must be MASK:VALUE, not '" + std::string(value) + "'";
    if (std::string error = Byte("stuck mask", parts[0], 0, 255, kit.configFaults.stuckMask); !error.empty()) {
      return error;
    }
    return Byte("stuck value", parts[1], 0, 255, kit.configFaults.stuckValue);
  }
  if (key == "flicker") return Byte(key, value, 0, 255, kit.configFaults.flickerMask);
  return "unknown key '" + std::string(key) + "' (part, config, trim, fail-write, stuck or flicker)";
}

}  // namespace

// Only an 0x prefix selects base 16, so 0x1F is 31 while 010 is ten, not octal eight. Text left
// over after the digits is refused, as in 12x. value is left alone on failure.
bool ParseSimNumber(std::string_view text, long low, long high, long& value) {
  if (text.empty() || text.size() > 20) return false;
  const std::string copy(text);
  const bool hex = copy.size() > 2 && copy[0] == '0' && (copy[1] == 'x' || copy[1] == 'X');
  char* end = nullptr;
  const long number = std::strtol(copy.c_str(), &end, hex ? 16 : 10);
  if (end == copy.c_str() || *end != '\0' || number < low || number > high) return false;
  value = number;
  return true;
}

std::string NumberedSimSerial(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "QSIM%04d", number);
  return text;
}

void AddNumberedSimKits(SimBench& bench, int count, const SimKitOptions& base) {
  // Counts on from the kits already there: with two in the bench and a count of 5 it adds QSIM0003
  // to QSIM0005, and with five or more it adds none.
  for (int number = static_cast<int>(bench.kits.size()) + 1; number <= count && number <= kMaxSimKits; ++number) {
    SimKitOptions kit = base;
    kit.serial = NumberedSimSerial(number);
    bench.kits.push_back(std::move(kit));
  }
}

std::string ApplySimKitText(std::string_view text, SimBench& bench, const SimKitOptions& base) {
  const std::vector<std::string_view> fields = Split(text, ',');
  const std::string serial(fields[0]);
  if (!ValidSerial(serial)) {
    return "a simulated kit needs a serial number first (up to 15 characters, no blanks, ',' or '='), not '" +
           serial + "'";
  }
  SimKitOptions kit = base;
  kit.serial = serial;
  // Points at the new copy of base until a kit with this serial number turns up; that one is then
  // changed in place and keeps what no key names. The bench grows only when target is still the
  // local kit, so no pointer into its vector is used after it grows.
  SimKitOptions* target = &kit;
  for (SimKitOptions& existing : bench.kits) {
    if (existing.serial == serial) target = &existing;
  }
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const std::size_t eq = fields[i].find('=');
    if (eq == std::string_view::npos) return "'" + std::string(fields[i]) + "' must be key=value";
    if (std::string error = ApplyKey(fields[i].substr(0, eq), fields[i].substr(eq + 1), *target); !error.empty()) {
      return serial + ": " + error;
    }
  }
  if (target == &kit) {
    if (static_cast<int>(bench.kits.size()) >= kMaxSimKits) return "at most " + std::to_string(kMaxSimKits) + " simulated kits";
    bench.kits.push_back(std::move(kit));
  }
  return {};
}

}  // namespace quillon
