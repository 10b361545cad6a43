#include "win/bench_layout.h"

#include <commctrl.h>

#include <algorithm>
#include <string_view>

#include "panel/dialog_template.h"

namespace quillon::win {
namespace {

// A row of the panel's template by identifier.
const ControlTemplate* PanelRow(int id) {
  for (const ControlTemplate& row : MainDialogTemplate().controls) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

std::string PanelText(int id) {
  const ControlTemplate* row = PanelRow(id);
  return row != nullptr ? std::string(row->text) : std::string();
}

// The title of the panel's group box around a radio button: the smallest
// one whose frame holds it ("Counter Setting", not "Program Configuration").
std::string PanelGroupTitle(int radioId) {
  const ControlTemplate* radio = PanelRow(radioId);
  const ControlTemplate* best = nullptr;
  for (const ControlTemplate& row : MainDialogTemplate().controls) {
    if (row.kind != ControlKind::GroupBox || radio == nullptr) continue;
    const bool holds = row.x <= radio->x && row.y <= radio->y && radio->x + radio->w <= row.x + row.w &&
                       radio->y + radio->h <= row.y + row.h;
    if (holds && (best == nullptr || row.w * row.h < best->w * best->h)) best = &row;
  }
  return best != nullptr ? std::string(best->text) : std::string();
}

constexpr ::DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr unsigned kBottom = kFollowBottom;

// A group box of the settings and its radio buttons, in columns of up to
// four buttons.
void AddRadioGroup(std::vector<BenchControl>& out, int groupId, int firstRadio, int left, int width, int column) {
  constexpr int kTop = 150, kBottomEdge = 208, kFirstRow = 161, kRowHeight = 10;
  out.push_back({groupId, L"Button", PanelGroupTitle(firstRadio), kChild | BS_GROUPBOX | WS_GROUP,
                 {left, kTop, left + width, kBottomEdge}, kBottom});
  const std::vector<int> ids = RadioGroupIds(MainDialogTemplate(), firstRadio);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const int x = left + 6 + static_cast<int>(i / 4) * column;
    const int y = kFirstRow + static_cast<int>(i % 4) * kRowHeight;
    const ::DWORD first = i == 0 ? WS_GROUP | WS_TABSTOP : 0;
    const int right = i / 4 == 0 && ids.size() > 4 ? x + column - 4 : left + width - 4;
    out.push_back({ids[i], L"Button", PanelText(ids[i]), kChild | BS_AUTORADIOBUTTON | first,
                   {x, y, right, y + kRowHeight}, kBottom});
  }
}

}  // namespace

std::vector<int> BenchRadioGroups() { return {IDC_COUNTER_1, IDC_ASTABLE, IDC_MICRO_POWER, IDC_STD_TRIP}; }

std::vector<BenchControl> BenchControls() {
  std::vector<BenchControl> out;
  // The label names the table for a screen reader and Alt+K reaches it.
  out.push_back({IDC_BENCH_KITS_LABEL, L"Static", "&Kits:", kChild | SS_LEFT, {7, 6, 60, 15}, kFixed});
  out.push_back({IDC_BENCH_KITS, WC_LISTVIEWW, "Kits",
                 kChild | WS_TABSTOP | WS_GROUP | WS_BORDER | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                 {7, 16, 533, 146}, kGrowWidth | kGrowHeight});

  AddRadioGroup(out, IDC_BENCH_COUNTER_GROUP, IDC_COUNTER_1, 7, 128, 75);
  AddRadioGroup(out, IDC_BENCH_MODE_GROUP, IDC_ASTABLE, 141, 70, 0);
  AddRadioGroup(out, IDC_BENCH_POWER_GROUP, IDC_MICRO_POWER, 217, 60, 0);
  AddRadioGroup(out, IDC_BENCH_TRIP_GROUP, IDC_STD_TRIP, 283, 80, 0);

  // Beside the groups: the settings file, which Program All takes instead
  // of them when it is given.
  out.push_back({IDC_BENCH_FILE_LABEL, L"Static", "Settings &file:", kChild | SS_LEFT | WS_GROUP,
                 {370, 152, 470, 161}, kBottom});
  out.push_back({IDC_BENCH_FILE, L"Edit", "", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
                 {370, 162, 478, 175}, kBottom | kGrowWidth});
  out.push_back({IDC_BENCH_BROWSE, L"Button", "Browse...", kChild | WS_TABSTOP | BS_PUSHBUTTON,
                 {483, 161, 533, 176}, kBottom | kFollowRight});

  struct Action {
    int id;
    const char* text;
  };
  constexpr Action kActions[] = {
      {IDC_BENCH_READ_ALL, "&Read All"},   {IDC_BENCH_PROGRAM_ALL, "&Program All"},
      {IDC_BENCH_VERIFY_ALL, "&Verify All"}, {IDC_BENCH_BACK_UP, "&Back Up..."},
      {IDC_BENCH_STOP, "&Stop"},           {IDC_BENCH_SAVE_REPORT, "Save Repor&t..."},
  };
  int x = 7;
  for (const Action& action : kActions) {
    const ::DWORD first = action.id == IDC_BENCH_READ_ALL ? WS_GROUP : 0;
    out.push_back({action.id, L"Button", action.text, kChild | WS_TABSTOP | BS_PUSHBUTTON | first,
                   {x, 214, x + 62, 229}, kBottom});
    x += 66;
  }
  // The production loop, under the settings file it programs.
  out.push_back({IDC_BENCH_LOOP, L"Button", "Program each kit as it is plugged &in",
                 kChild | WS_TABSTOP | BS_PUSHBUTTON, {370, 193, 533, 208}, kBottom | kGrowWidth});
  // What the logic writes there is shown as it is: an '&' is no mnemonic.
  out.push_back({IDC_BENCH_SUMMARY, L"Static", "", kChild | SS_LEFTNOWORDWRAP | SS_NOPREFIX | WS_GROUP,
                 {7, 236, 533, 246}, kBottom | kGrowWidth});
  return out;
}

RECT PlaceFor(const BenchControl& control, HWND dialog, SIZE client) {
  RECT place = control.place;
  ::MapDialogRect(dialog, &place);
  RECT whole{0, 0, kBenchWidth, kBenchHeight};
  ::MapDialogRect(dialog, &whole);
  // Never smaller than the window's own size: the controls keep their places.
  const LONG dx = std::max<LONG>(0, client.cx - whole.right);
  const LONG dy = std::max<LONG>(0, client.cy - whole.bottom);
  if (control.anchor & kGrowWidth) place.right += dx;
  if (control.anchor & kGrowHeight) place.bottom += dy;
  if (control.anchor & kFollowRight) {
    place.left += dx;
    place.right += dx;
  }
  if (control.anchor & kFollowBottom) {
    place.top += dy;
    place.bottom += dy;
  }
  return place;
}

}  // namespace quillon::win
