#pragma once
// The panel's fields that its controls show, and the data exchange that
// binds each to its control: a text to an edit box, a radio index (the
// 0-based position of the checked button in its group, -1 for none) to a
// radio group.

#include <span>
#include <string>

namespace quillon {

struct PanelFields {
  std::string PartTypeText;
  std::string CounterText;
  std::string OpModeText;
  std::string PowerModeText;
  std::string TripLevelText;
  int CounterChoice = -1;
  int TripLevelChoice = -1;
  int PowerModeChoice = -1;
  int OpModeChoice = -1;
  std::string TrimReadText;
  std::string TrimEntryText;
  int DevicePowerChoice = -1;
  int ResetPinChoice = -1;
  int TrigPinChoice = -1;
};

// One step of the exchange: a text field and its edit box, or a radio
// index and the first button of its group (the other member is null).
struct FieldBinding {
  int id;
  std::string PanelFields::*text;
  int PanelFields::*choice;
};

// Every binding, in the order the exchange runs them.
std::span<const FieldBinding> FieldBindings();

}  // namespace quillon
