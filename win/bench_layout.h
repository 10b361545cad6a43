#pragma once
// The bench window's controls on Windows: identifiers, window classes,
// texts, places in dialog units and how each follows the window when it is
// resized. The table is in tab order: the kits' table, the four groups of
// the settings for Program All (the panel's own radio buttons, with the
// panel's identifiers and texts), the settings file, the actions.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

namespace quillon::win {

// The window's size in dialog units, as it opens (and its smallest).
inline constexpr int kBenchWidth = 540;
inline constexpr int kBenchHeight = 252;

// The bench window's own controls; the radio buttons keep the panel's
// identifiers (panel/dialog_template.h).
inline constexpr int IDC_BENCH_KITS_LABEL = 2001;
inline constexpr int IDC_BENCH_KITS = 2002;
inline constexpr int IDC_BENCH_COUNTER_GROUP = 2003;
inline constexpr int IDC_BENCH_MODE_GROUP = 2004;
inline constexpr int IDC_BENCH_POWER_GROUP = 2005;
inline constexpr int IDC_BENCH_TRIP_GROUP = 2006;
inline constexpr int IDC_BENCH_FILE_LABEL = 2007;
inline constexpr int IDC_BENCH_FILE = 2008;
inline constexpr int IDC_BENCH_BROWSE = 2009;
inline constexpr int IDC_BENCH_READ_ALL = 2010;
inline constexpr int IDC_BENCH_PROGRAM_ALL = 2011;
inline constexpr int IDC_BENCH_VERIFY_ALL = 2012;
inline constexpr int IDC_BENCH_BACK_UP = 2013;
inline constexpr int IDC_BENCH_STOP = 2014;
inline constexpr int IDC_BENCH_SAVE_REPORT = 2015;
inline constexpr int IDC_BENCH_LOOP = 2016;
inline constexpr int IDC_BENCH_SUMMARY = 2017;

// How a control follows the window's bottom-right corner.
enum BenchAnchor : unsigned {
  kFixed = 0,
  kGrowWidth = 1u << 0,
  kGrowHeight = 1u << 1,
  kFollowRight = 1u << 2,
  kFollowBottom = 1u << 3,
};

struct BenchControl {
  int id;
  const wchar_t* className;
  std::string text;
  ::DWORD style;
  RECT place;  // dialog units: left, top, right, bottom
  unsigned anchor;
};

// Every control, in tab order.
std::vector<BenchControl> BenchControls();

// The first radio button of each group, in order: counter, mode, power, trip.
std::vector<int> BenchRadioGroups();

// Where a control goes in a client area of the given size: its place in
// pixels (dialog units mapped by the dialog's font) moved or stretched by
// how much the client area is larger than the window's own size.
RECT PlaceFor(const BenchControl& control, HWND dialog, SIZE client);

}  // namespace quillon::win
