/*
 * Reads key=value texts into a SimKitChanges, a set of optional fields, and separately applies
 * such a set to a kit. One table, kKeys, pairs each key with its parser; lookup, the list of names
 * and the error messages are all drawn from it. ParseSimKey serves a single key, while
 * ParseSimKitText reads a serial number and then sends each field through the same table. Parsers
 * return an empty string on success and set their field only then, so ApplySimKitChanges can leave
 * alone whatever was not given.
 */
#include "options/sim_kit_text.h"

#include <array>
#include <cctype>
#include <vector>

#include "chip/trim_text.h"
#include "options/choice_list.h"
#include "options/option_ranges.h"

namespace quillon {
namespace {

// The range must fit T, since the cast does not check: kConfigRange ends at 0x7F and so fits the
// byte that config is kept in.
template <typename T>
std::string Number(std::string_view value, const NumberRange& range, std::optional<T>& field) {
  long long number = 0;
  if (!ParseNumberIn(value, range, number)) return NotANumberIn(value, range);
  field = static_cast<T>(number);
  return {};
}

std::string Part(std::string_view value, SimKitChanges& changes) {
  const std::optional<ChipPart> part = ParseChipPart(value);
  if (!part) return "unknown chip part '" + std::string(value) + "' (ZT7410 or ZT7410C)";
  changes.part = part;
  return {};
}

std::string Stuck(std::string_view value, SimKitChanges& changes) {
  const std::size_t colon = value.find(':');
  long long mask = 0;
  long long bits = 0;
  if (colon == std::string_view::npos || !ParseNumberIn(value.substr(0, colon), kStuckMaskRange, mask) ||
      !ParseNumberIn(value.substr(colon + 1), kStuckValueRange, bits)) {
    return "'" + std::string(value) + "' is not MASK:VALUE, MASK from " + std::to_string(kStuckMaskRange.low) +
           " to " + std::to_string(kStuckMaskRange.high) + " and VALUE from " + std::to_string(kStuckValueRange.low) +
           " to " + std::to_string(kStuckValueRange.high) + " (for example 0x08:0)";
  }
  // Value bits outside the mask are dropped to keep the rule that value holds only bits of mask:
  // 0x0C:0x05 is kept as mask 12 and value 4.
  changes.stuck = SimKitChanges::Stuck{static_cast<std::uint8_t>(mask), static_cast<std::uint8_t>(bits & mask)};
  return {};
}

// "2s", "1.5s" or "500ms": up to a day, to the millisecond.
std::string Time(std::string_view value, std::optional<std::int64_t>& micros) {
  const auto bad = [&] {
    return "'" + std::string(value) + "' is not a time such as 2s, 1.5s or 500ms (up to 86400s)";
  };
  std::int64_t unit = 0;
  std::string_view number = value;
  // "ms" is tried first because 500ms also ends in "s" and would otherwise be taken for seconds
  // with a stray m.
  if (number.ends_with("ms")) {
    unit = 1000, number.remove_suffix(2);
  } else if (number.ends_with("s")) {
    unit = 1'000'000, number.remove_suffix(1);
  } else {
    return bad();
  }
  const std::size_t point = number.find('.');
  const std::string_view whole = number.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
  const auto digits = [](std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // Eight digits are enough for a day in milliseconds (86400000ms) and keep the multiplication
  // below far inside 64 bits. Digits are needed on both sides of a point, so ".5s" and "2.s" are
  // refused, and so is "1.5ms", as times go no finer than a millisecond.
  if (whole.empty() || whole.size() > 8 || !digits(whole) || (point != std::string_view::npos && fraction.empty()) ||
      fraction.size() > 3 || !digits(fraction) || (unit == 1000 && !fraction.empty())) {
    return bad();
  }
  std::int64_t result = std::stoll(std::string(whole)) * unit;
  std::int64_t scale = unit / 10;
  // Each digit after the point is worth a tenth of the one before, in whole microseconds: 1.25s is
  // 1000000 + 2 * 100000 + 5 * 10000 = 1250000.
  for (const char digit : fraction) result += (digit - '0') * scale, scale /= 10;
  // Checked after the fraction is added, so 86400s passes and 86400.001s does not.
  if (result > 86'400'000'000) return bad();
  micros = result;
  return {};
}

// parse is a plain function pointer, so a lambda in the table can stand here only while it
// captures nothing.
struct SimKey {
  std::string_view name;
  std::string (*parse)(std::string_view value, SimKitChanges& changes);
};

// The order of the rows is the order in which SimKeyNames and the unknown-key message list them. A
// new key needs its row here and a line in ApplySimKitChanges, or it would be read without effect.
constexpr std::array kKeys = {
    SimKey{"part", &Part},
    SimKey{"config", [](std::string_view v, SimKitChanges& c) { return Number(v, kConfigRange, c.config); }},
    SimKey{"trim", [](std::string_view v, SimKitChanges& c) { return Number(v, kTrimRange, c.trim); }},
    SimKey{"fail-write", [](std::string_view v, SimKitChanges& c) { return Number(v, kFailWriteRange, c.failWriteAt); }},
    SimKey{"fail-pin-read",
           [](std::string_view v, SimKitChanges& c) { return Number(v, kFailPinReadRange, c.failPinReadAt); }},
    SimKey{"stuck", &Stuck},
    SimKey{"flicker", [](std::string_view v, SimKitChanges& c) { return Number(v, kFlickerRange, c.flickerMask); }},
    SimKey{"plug", [](std::string_view v, SimKitChanges& c) { return Time(v, c.plugMicros); }},
    SimKey{"unplug", [](std::string_view v, SimKitChanges& c) { return Time(v, c.unplugMicros); }},
};

// Built from kKeys at compile time, so the names cannot drift from the table. It has static
// storage, which lets SimKeyNames hand out a span of it that stays valid.
constexpr std::array<std::string_view, kKeys.size()> kKeyNames = [] {
  std::array<std::string_view, kKeys.size()> names{};
  for (std::size_t i = 0; i < kKeys.size(); ++i) names[i] = kKeys[i].name;
  return names;
}();

std::string KeyList() { return ChoiceList(kKeyNames); }

const SimKey* FindKey(std::string_view name) {
  for (const SimKey& row : kKeys) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::string UnknownKey(std::string_view key) { return "unknown key '" + std::string(key) + "' (" + KeyList() + ")"; }

// An empty piece is kept, so a trailing comma gives a last empty field, which ParseSimKitText then
// refuses as not key=value. There is at least one piece, even for an empty text.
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
    // The cast matters: isgraph is undefined for a negative char, which a byte from 0x80 up can
    // be.
    if (!std::isgraph(static_cast<unsigned char>(c)) || c == ',' || c == '=') return false;
  }
  return true;
}

}  // namespace

std::span<const std::string_view> SimKeyNames() { return kKeyNames; }

std::string ParseSimKey(std::string_view key, std::string_view value, SimKitChanges& changes) {
  const SimKey* row = FindKey(key);
  if (row == nullptr) return UnknownKey(key);
  return row->parse(value, changes);
}

// Tests whether a field was given, not whether it is zero: config=0 clears the configuration bits,
// while no config key leaves them as they are.
void ApplySimKitChanges(const SimKitChanges& changes, SimKitOptions& kit) {
  if (changes.part) kit.internalCap = *changes.part == ChipPart::ZT7410C;
  if (changes.config) kit.config = *changes.config;
  if (changes.trim) kit.trim = static_cast<std::uint8_t>(TrimCodeOf(*changes.trim));
  if (changes.failWriteAt) kit.faults.writes.at = *changes.failWriteAt;
  if (changes.failPinReadAt) kit.faults.pinReads.at = *changes.failPinReadAt;
  if (changes.stuck) {
    kit.configFaults.stuckMask = changes.stuck->mask;
    kit.configFaults.stuckValue = changes.stuck->value;
  }
  if (changes.flickerMask) kit.configFaults.flickerMask = *changes.flickerMask;
  if (changes.plugMicros) kit.plugAtMicros = *changes.plugMicros;
  if (changes.unplugMicros) kit.unplugAtMicros = *changes.unplugMicros;
}

std::string ParseSimKitText(std::string_view text, SimKitText& kit) {
  const std::vector<std::string_view> fields = Split(text, ',');
  const std::string serial(fields[0]);
  if (!ValidSerial(serial)) {
    return "a simulated kit needs a serial number first (up to 15 characters, no blanks, ',' or '='), not '" +
           serial + "'";
  }
  // Filled apart from kit, so a text that fails at a later field leaves the caller's kit
  // untouched. When a key comes twice, the later value replaces the earlier one.
  SimKitText parsed{serial, {}};
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const std::size_t eq = fields[i].find('=');
    if (eq == std::string_view::npos) return "kit '" + serial + "': '" + std::string(fields[i]) + "' is not key=value";
    const std::string_view key = fields[i].substr(0, eq);
    const SimKey* row = FindKey(key);
    if (row == nullptr) return "kit '" + serial + "': " + UnknownKey(key);
    if (std::string error = row->parse(fields[i].substr(eq + 1), parsed.changes); !error.empty()) {
      return "kit '" + serial + "', key '" + std::string(key) + "': " + error;
    }
  }
  // Compared once all keys are read, so plug and unplug may come in either order. Without plug the
  // kit counts as plugged in at 0, which makes unplug=0s an error, as is plug=2s with unplug=2s.
  if (parsed.changes.unplugMicros && *parsed.changes.unplugMicros <= parsed.changes.plugMicros.value_or(0)) {
    return "kit '" + serial + "': unplug=TIME comes after plug=TIME (a kit is plugged in before it is pulled out)";
  }
  kit = std::move(parsed);
  return {};
}

}  // namespace quillon
