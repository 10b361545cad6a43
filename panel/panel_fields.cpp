/*
 * Ties each PanelFields member to its control; QuillonPanel::Push and Pull walk this one table, so
 * a row serves both directions.
 */
#include "panel/panel_fields.h"

#include "panel/dialog_template.h"

namespace quillon {
namespace {

using F = PanelFields;

// Push and Pull test only the text pointer and otherwise use choice unchecked, so exactly one of
// the two must be set.
constexpr FieldBinding Text(int id, std::string F::*field) { return {id, field, nullptr}; }
constexpr FieldBinding Radio(int firstId, int F::*field) { return {firstId, nullptr, field}; }

// Radio rows name the group's first button, because the stored index counts from it.
const FieldBinding kBindings[] = {
    Text(IDC_PART_TYPE, &F::PartTypeText),
    Text(IDC_COUNTER, &F::CounterText),
    Text(IDC_OP_MODE, &F::OpModeText),
    Text(IDC_POWER_MODE, &F::PowerModeText),
    Text(IDC_TRIP_LEVEL, &F::TripLevelText),
    Radio(IDC_COUNTER_1, &F::CounterChoice),
    Radio(IDC_STD_TRIP, &F::TripLevelChoice),
    Radio(IDC_MICRO_POWER, &F::PowerModeChoice),
    Radio(IDC_ASTABLE, &F::OpModeChoice),
    Text(IDC_TRIM_READOUT, &F::TrimReadText),
    Text(IDC_TRIM_ENTRY, &F::TrimEntryText),
    Radio(IDC_POWER_ON, &F::DevicePowerChoice),
    Radio(IDC_RESET_HI, &F::ResetPinChoice),
    Radio(IDC_TRIG_HI, &F::TrigPinChoice),
};

}  // namespace

std::span<const FieldBinding> FieldBindings() { return kBindings; }

}  // namespace quillon
