#pragma once
// What the module's calls return, as plain values that pybind11 shows as
// read-only Python objects: the messages of a step, the configuration with
// its decoded fields and raw byte, the trim, a settings file's round trip,
// a listed kit, a simulated kit's state.

#include <optional>
#include <string>
#include <vector>

#include "link/kit_list.h"
#include "python/kit_session.h"

namespace quillon::python {

struct MessageValue {
  std::string text;
  std::string detail;
  int count = 1;
};

// What every step gives besides its value.
struct ResultValue {
  std::vector<MessageValue> messages;
  int refusedCalls = 0;
};

struct ConfigValue : ResultValue {
  std::string part;
  std::string counter;
  std::string mode;
  std::string power;
  std::string trip;
  int raw = 0;     // the byte as read, bit 7 the part
  int config = 0;  // bits 0-6, as programmed
  int reads = 0;
  std::optional<int> programmed;  // the byte written, from program()

  bool HasTrimCapacitor() const { return part == "ZT7410C"; }
};

struct TrimValue : ResultValue {
  int value = 0;
  std::optional<int> programmed;  // the value written, from trim_program()

  int Code() const;
};

struct SettingsValue : ResultValue {
  std::string path;
  ConfigValue config;
  std::optional<int> trim;
  bool trimSkipped = false;
};

// One field a verify compared: what the chip holds and what was wanted,
// as a settings file writes them ("1K", "-12").
struct FieldValue {
  std::string field;  // "part", "counter", "mode", "power", "trip", "bit6", "trim"
  std::string chip;
  std::string wanted;

  bool Differs() const { return chip != wanted; }
};

// What verify() and verify_from() compared, and what the chip holds.
struct ComparisonValue : ResultValue {
  std::vector<FieldValue> fields;
  ConfigValue config;
  std::optional<int> trim;
  bool trimSkipped = false;
  std::string path;  // the settings file; empty for named fields

  std::vector<FieldValue> Differing() const;
  bool Verified() const { return Differing().empty(); }
};

struct KitInfoValue {
  int index = 0;
  std::string serial;
  std::string usbPath;  // empty when the driver cannot tell
  std::string description;
  std::string driver;
  bool reachable = true;
  std::optional<std::string> reason;
};

std::vector<MessageValue> MessagesOf(const Notices& notices);
ResultValue ResultOf(const StepResult& step);
// Of a step that read or read back the configuration.
ConfigValue ConfigOf(const StepResult& step);
// Of a step that read or read back the trim.
TrimValue TrimOf(const StepResult& step);
// Of a verify step, also one that found a difference.
ComparisonValue ComparisonOf(const StepResult& step);
KitInfoValue KitInfoOf(const KitEntry& entry);

// Reprs, as Python shows them.
std::string Repr(const MessageValue& message);
std::string Repr(const ConfigValue& config);
std::string Repr(const TrimValue& trim);
std::string Repr(const SettingsValue& settings);
std::string Repr(const KitInfoValue& kit);
std::string Repr(const FieldValue& field);
std::string Repr(const ComparisonValue& comparison);
std::string Repr(const SimSnapshot& sim);

// "Could not enable Bit-Bang mode. (3 times)", then the detail's lines.
std::string MessageLine(const MessageValue& message);

}  // namespace quillon::python
