#include "panel/dialog_template.h"

namespace quillon {
namespace {

using K = ControlKind;
constexpr unsigned G = kGroup;
constexpr unsigned T = kTabStop;
constexpr unsigned C = kCentre;

// The main window. Blanks inside texts are part of them ("ON ").
constexpr ControlTemplate kMainControls[] = {
    {K::GroupBox, kNoId, "Read Configuration", 7, 7, 81, 104, C},
    {K::Static, kNoId, "Part Type:", 11, 34, 32, 8, G},
    {K::Edit, IDC_PART_TYPE, "", 47, 33, 37, 12, T},
    {K::Edit, IDC_COUNTER, "", 47, 48, 37, 12, T},
    {K::Static, kNoId, "Counter:", 11, 49, 26, 8, G},
    {K::Static, kNoId, "Op. Mode:", 10, 65, 36, 8, G},
    {K::Edit, IDC_OP_MODE, "", 47, 63, 37, 12, T},
    {K::Static, kNoId, "Pwr.Mode:", 10, 80, 36, 8, G},
    {K::Edit, IDC_POWER_MODE, "", 47, 78, 37, 12, T},
    {K::Static, kNoId, "Trip Level:", 11, 94, 36, 8, G},
    {K::Edit, IDC_TRIP_LEVEL, "", 47, 93, 37, 12, T},
    {K::PushButton, IDC_READ_DEVICE, "Read Device", 23, 18, 48, 13, T},
    {K::GroupBox, kNoId, "Program Configuration", 100, 7, 88, 178, C},
    {K::PushButton, IDC_PROGRAM_DEVICE, "Program Device", 115, 17, 56, 13, T},
    {K::AutoRadioButton, IDC_COUNTER_1, "1 (Standard 555)", 106, 42, 70, 10, G},
    {K::AutoRadioButton, IDC_COUNTER_10, "10", 106, 52, 23, 10, 0},
    {K::AutoRadioButton, IDC_COUNTER_100, "100", 106, 62, 27, 10, 0},
    {K::AutoRadioButton, IDC_COUNTER_1K, "1K", 106, 71, 24, 10, 0},
    {K::AutoRadioButton, IDC_COUNTER_10K, "10K", 146, 51, 27, 10, 0},
    {K::AutoRadioButton, IDC_COUNTER_100K, "100K", 146, 61, 33, 10, 0},
    {K::AutoRadioButton, IDC_COUNTER_1M, "1M", 146, 71, 25, 10, 0},
    {K::GroupBox, kNoId, "Counter Setting", 104, 32, 79, 51, C},
    {K::AutoRadioButton, IDC_ASTABLE, "Astable", 106, 92, 39, 10, G},
    {K::AutoRadioButton, IDC_MONOSTABLE, "Monostable", 106, 102, 59, 10, 0},
    {K::GroupBox, kNoId, "Operating Mode", 104, 83, 79, 31, C},
    {K::AutoRadioButton, IDC_MICRO_POWER, "Micro", 106, 124, 33, 10, G},
    {K::AutoRadioButton, IDC_LOW_POWER, "Low", 106, 133, 28, 10, 0},
    {K::GroupBox, kNoId, "Power Setting", 104, 116, 79, 31, C},
    {K::GroupBox, kNoId, "Trip Levels", 104, 147, 79, 33, C},
    {K::AutoRadioButton, IDC_STD_TRIP, "Std. 33% - 66%", 106, 156, 63, 10, G},
    {K::AutoRadioButton, IDC_LOW_TRIP, "Low 10% - 90%", 106, 166, 64, 10, 0},
    {K::GroupBox, kNoId, "Trim Capacitor", 199, 116, 126, 69, C},
    {K::Edit, IDC_TRIM_ENTRY, "", 277, 152, 22, 12, C | T},
    {K::UpDown, IDC_SPIN_10X, "Spin1", 262, 151, 8, 14, 0},
    {K::Static, IDC_LABEL_10X, "10X", 260, 141, 14, 8, G},
    {K::UpDown, IDC_SPIN_1X, "Spin2", 306, 152, 8, 14, 0},
    {K::Static, IDC_LABEL_1X, "1X", 306, 141, 12, 8, G},
    {K::PushButton, IDC_TRIM_PLUS_127, "+127", 297, 168, 19, 11, T},
    {K::PushButton, IDC_TRIM_ZERO, "0", 284, 168, 9, 11, T},
    {K::PushButton, IDC_TRIM_MINUS_127, "-127", 261, 168, 19, 11, T},
    {K::PushButton, IDC_TRIM_PROGRAM, "Program", 263, 128, 50, 11, T},
    {K::PushButton, IDC_TRIM_READ, "Read", 207, 128, 46, 11, T},
    {K::Edit, IDC_TRIM_READOUT, "", 218, 153, 24, 12, C | T},
    {K::GroupBox, IDC_TRIM_FRAME, "", 207, 136, 46, 44, 0},
    {K::GroupBox, IDC_POWER_FRAME, "Device Power:", 198, 7, 66, 32, C},
    {K::AutoRadioButton, IDC_POWER_ON, "ON ", 207, 16, 28, 10, G},
    {K::AutoRadioButton, IDC_POWER_OFF, "OFF", 207, 26, 29, 10, 0},
    {K::GroupBox, kNoId, "Reset-B Pin:", 198, 50, 66, 32, C},
    {K::AutoRadioButton, IDC_RESET_HI, "HI (Inactive)", 206, 59, 51, 10, G},
    {K::AutoRadioButton, IDC_RESET_LO, "LO (Active)", 206, 69, 49, 10, 0},
    {K::GroupBox, kNoId, "Trig-B Pin:", 198, 83, 128, 31, C},
    {K::AutoRadioButton, IDC_TRIG_HI, "HI (Inactive)", 207, 93, 51, 10, G},
    {K::AutoRadioButton, IDC_TRIG_LO, "LO (Active)", 207, 103, 49, 10, 0},
    {K::PushButton, IDC_NEG_PULSE, "Neg. Pulse", 269, 96, 40, 12, T},
    {K::Bitmap, kNoId, "#146", 7, 118, 79, 65, 0},
    {K::PushButton, IDC_UPDATE, "Update", 295, 64, 34, 14, T | kHidden},
};

constexpr ControlTemplate kAboutControls[] = {
    {K::Icon, kNoId, "#128", 11, 17, 20, 20, 0},
    {K::Static, kNoId, "Brindle Version 1.0", 40, 10, 119, 8, G | kNoPrefix},
    {K::Static, kNoId, "© 2026 the Quillon developers, MIT", 40, 25, 119, 8, G},
    {K::DefPushButton, IDOK, "OK", 178, 7, 50, 14, G | T},
};

constexpr DialogTemplate kMainDialog{IDD_QUILLON_DIALOG, "ZT7410C Demo Kit", 333, 194, "MS Sans Serif", 8,
                                     true, kMainControls};
constexpr DialogTemplate kAboutDialog{IDD_ABOUTBOX, "About Quillon", 235, 55, "MS Sans Serif", 8, false,
                                      kAboutControls};

}  // namespace

const DialogTemplate& MainDialogTemplate() { return kMainDialog; }
const DialogTemplate& AboutDialogTemplate() { return kAboutDialog; }

std::vector<std::size_t> RadioGroupRows(const DialogTemplate& dialog, int firstId) {
  const auto& rows = dialog.controls;
  std::size_t start = 0;
  while (start < rows.size() && rows[start].id != firstId) ++start;
  std::vector<std::size_t> group;
  for (std::size_t i = start; i < rows.size(); ++i) {
    if (i > start && (rows[i].styles & kGroup)) break;
    if (rows[i].kind == ControlKind::AutoRadioButton) group.push_back(i);
  }
  return group;
}

std::vector<int> RadioGroupIds(const DialogTemplate& dialog, int firstId) {
  std::vector<int> ids;
  for (std::size_t row : RadioGroupRows(dialog, firstId)) ids.push_back(dialog.controls[row].id);
  return ids;
}

}  // namespace quillon
