#pragma once
// Dialog templates as data: every control with its identifier, text, place
// and size in dialog units, and the styles that matter to a window. Every
// window builds its controls from these tables.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace quillon {

enum class ControlKind {
  GroupBox,
  Static,
  Edit,
  PushButton,
  DefPushButton,
  AutoRadioButton,
  UpDown,  // up-down control without a buddy
  Bitmap,  // picture that takes the bitmap's own size
  Icon,    // picture that takes the icon's own size
};

// Style flags, as the windows understand them.
enum ControlStyle : unsigned {
  kGroup = 1u << 0,     // starts a new control group
  kTabStop = 1u << 1,   // reachable with the Tab key
  kHidden = 1u << 2,    // not shown
  kCentre = 1u << 3,    // text (or group caption) centred
  kNoPrefix = 1u << 4,  // '&' shown as typed
};

inline constexpr int kNoId = -1;  // controls nothing addresses

struct ControlTemplate {
  ControlKind kind;
  int id;
  std::string_view text;
  int x, y, w, h;  // dialog units
  unsigned styles;
};

struct DialogTemplate {
  int id;
  std::string_view caption;
  int w, h;  // dialog units
  std::string_view fontFace;
  int pointSize;
  bool minMaxBoxes;
  std::span<const ControlTemplate> controls;  // template order = tab order
};

const DialogTemplate& MainDialogTemplate();   // 102
const DialogTemplate& AboutDialogTemplate();  // 100

// The radio group that starts at the control firstId runs, in template
// order, up to the next control with the group-start flag; only its radio
// buttons count. Their rows in the template, and their identifiers.
std::vector<std::size_t> RadioGroupRows(const DialogTemplate& dialog, int firstId);
std::vector<int> RadioGroupIds(const DialogTemplate& dialog, int firstId);

// Resource identifiers.
inline constexpr int IDD_QUILLON_DIALOG = 102;
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDR_MAINFRAME = 128;  // icon
inline constexpr int IDB_KIT_PICTURE = 146;

// Standard commands; <windows.h> has them as macros of the same values.
#ifndef IDOK
inline constexpr int IDOK = 1;
#endif
#ifndef IDCANCEL
inline constexpr int IDCANCEL = 2;
#endif

// Controls of the main dialog.
inline constexpr int IDC_PART_TYPE = 1022;
inline constexpr int IDC_COUNTER = 1023;
inline constexpr int IDC_OP_MODE = 1024;
inline constexpr int IDC_POWER_MODE = 1025;
inline constexpr int IDC_TRIP_LEVEL = 1026;
inline constexpr int IDC_READ_DEVICE = 1027;
inline constexpr int IDC_PROGRAM_DEVICE = 1028;
inline constexpr int IDC_COUNTER_1 = 1029;
inline constexpr int IDC_COUNTER_10 = 1030;
inline constexpr int IDC_COUNTER_100 = 1031;
inline constexpr int IDC_COUNTER_1K = 1032;
inline constexpr int IDC_COUNTER_10K = 1033;
inline constexpr int IDC_COUNTER_100K = 1034;
inline constexpr int IDC_COUNTER_1M = 1035;
inline constexpr int IDC_ASTABLE = 1036;
inline constexpr int IDC_MONOSTABLE = 1037;
inline constexpr int IDC_MICRO_POWER = 1038;
inline constexpr int IDC_LOW_POWER = 1039;
inline constexpr int IDC_STD_TRIP = 1040;
inline constexpr int IDC_LOW_TRIP = 1041;
inline constexpr int IDC_TRIM_ENTRY = 1043;
inline constexpr int IDC_SPIN_10X = 1044;
inline constexpr int IDC_SPIN_1X = 1045;
inline constexpr int IDC_TRIM_PLUS_127 = 1046;
inline constexpr int IDC_TRIM_ZERO = 1047;
inline constexpr int IDC_TRIM_MINUS_127 = 1048;
inline constexpr int IDC_TRIM_PROGRAM = 1049;
inline constexpr int IDC_TRIM_READ = 1050;
inline constexpr int IDC_TRIM_READOUT = 1051;
inline constexpr int IDC_POWER_ON = 1054;
inline constexpr int IDC_POWER_OFF = 1055;
inline constexpr int IDC_RESET_HI = 1056;
inline constexpr int IDC_RESET_LO = 1057;
inline constexpr int IDC_TRIG_HI = 1058;
inline constexpr int IDC_TRIG_LO = 1059;
inline constexpr int IDC_NEG_PULSE = 1060;
inline constexpr int IDC_POWER_FRAME = 1061;
inline constexpr int IDC_LABEL_1X = 1062;
inline constexpr int IDC_LABEL_10X = 1063;
inline constexpr int IDC_TRIM_FRAME = 1064;
inline constexpr int IDC_UPDATE = 1065;

}  // namespace quillon
