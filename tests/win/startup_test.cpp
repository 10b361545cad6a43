// The Windows panel as it opens: its title, what the controls show, the
// real Windows controls made from the template with their styles and
// places, the window menu, the icon, and the About box.

#include "tests/win/window_fixture.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "panel/dialog_template.h"
#include "win/wide_text.h"

namespace quillon::test {
namespace {

using WinStartup = WindowFixture;
using Strings = std::vector<std::string>;

TEST_F(WinStartup, TitleTextsAndChoicesAsThePanelOpens) {
  Start();
  EXPECT_EQ(Title(), "ZT 7410C Demo Kit  Ver:15.0729");
  for (int id : {IDC_PART_TYPE, IDC_COUNTER, IDC_OP_MODE, IDC_POWER_MODE, IDC_TRIP_LEVEL, IDC_TRIM_READOUT}) {
    EXPECT_EQ(Text(id), "") << id;
  }
  EXPECT_EQ(Text(IDC_TRIM_ENTRY), "   0");
  struct Radio {
    int id;
    bool checked;
  };
  const Radio radios[] = {
      {IDC_COUNTER_1, true}, {IDC_COUNTER_1M, false}, {IDC_ASTABLE, true},   {IDC_MONOSTABLE, false},
      {IDC_MICRO_POWER, true}, {IDC_LOW_POWER, false}, {IDC_STD_TRIP, true}, {IDC_LOW_TRIP, false},
      {IDC_POWER_ON, false},  {IDC_POWER_OFF, true},  {IDC_RESET_HI, true},  {IDC_RESET_LO, false},
      {IDC_TRIG_HI, true},    {IDC_TRIG_LO, false},
  };
  for (const Radio& radio : radios) EXPECT_EQ(Checked(radio.id), radio.checked) << radio.id;
  EXPECT_TRUE(messages.empty());
  // Nothing reaches the chip before the user asks: the supply is off.
  EXPECT_FALSE(kit->Powered());
}

TEST_F(WinStartup, TheTrimPanelIsHiddenUntilAZT7410CIsReadAndUpdateNeverShows) {
  Start();
  for (int id : {IDC_TRIM_ENTRY, IDC_TRIM_READOUT, IDC_TRIM_READ, IDC_TRIM_PROGRAM, IDC_SPIN_10X, IDC_SPIN_1X,
                 IDC_TRIM_MINUS_127, IDC_TRIM_PLUS_127, IDC_TRIM_ZERO, IDC_LABEL_10X, IDC_LABEL_1X, IDC_TRIM_FRAME,
                 IDC_UPDATE}) {
    EXPECT_FALSE(Visible(id)) << id;
  }
  EXPECT_TRUE(Visible(IDC_POWER_FRAME));
  Click(IDC_POWER_ON);
  Click(IDC_READ_DEVICE);
  for (int id : {IDC_TRIM_ENTRY, IDC_TRIM_READOUT, IDC_TRIM_READ, IDC_TRIM_PROGRAM, IDC_SPIN_10X, IDC_SPIN_1X,
                 IDC_TRIM_MINUS_127, IDC_TRIM_PLUS_127, IDC_TRIM_ZERO, IDC_LABEL_10X, IDC_LABEL_1X, IDC_TRIM_FRAME}) {
    EXPECT_TRUE(Visible(id)) << id;
  }
  EXPECT_FALSE(Visible(IDC_UPDATE));
}

// Real Windows controls of the classes and styles the template names.
TEST_F(WinStartup, EachControlIsTheWindowsControlItsRowNames) {
  Start();
  struct Row {
    int id;
    const char* className;
    LONG styles;     // these must be set
    LONG notStyles;  // these must not
  };
  const Row rows[] = {
      {IDC_PART_TYPE, "Edit", WS_TABSTOP | ES_AUTOHSCROLL, ES_READONLY | ES_CENTER},
      {IDC_TRIM_ENTRY, "Edit", WS_TABSTOP | ES_AUTOHSCROLL | ES_CENTER, ES_READONLY},
      {IDC_READ_DEVICE, "Button", WS_TABSTOP | BS_PUSHBUTTON, BS_DEFPUSHBUTTON},
      // A checked radio button is its group's tab stop (the button's own
      // doing); the template gives none.
      {IDC_COUNTER_1, "Button", WS_GROUP | BS_AUTORADIOBUTTON | WS_TABSTOP, 0},
      {IDC_COUNTER_10, "Button", BS_AUTORADIOBUTTON, WS_GROUP | WS_TABSTOP},
      {IDC_ASTABLE, "Button", WS_GROUP | BS_AUTORADIOBUTTON, 0},
      {IDC_POWER_ON, "Button", WS_GROUP | BS_AUTORADIOBUTTON, WS_TABSTOP},
      {IDC_POWER_OFF, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP, WS_GROUP},
      {IDC_POWER_FRAME, "Button", BS_GROUPBOX | BS_CENTER, WS_TABSTOP},
      {IDC_TRIM_FRAME, "Button", BS_GROUPBOX, BS_CENTER},
      {IDC_SPIN_10X, "msctls_updown32", UDS_ARROWKEYS, UDS_WRAP | UDS_SETBUDDYINT | UDS_AUTOBUDDY},
      {IDC_SPIN_1X, "msctls_updown32", UDS_ARROWKEYS, UDS_WRAP | UDS_SETBUDDYINT | UDS_AUTOBUDDY},
      {IDC_LABEL_10X, "Static", WS_GROUP, 0},
      {IDC_UPDATE, "Button", WS_TABSTOP | BS_PUSHBUTTON, WS_VISIBLE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    HWND control = Control(row.id);
    ASSERT_NE(control, nullptr);
    wchar_t name[64] = {};
    ::GetClassNameW(control, name, 64);
    EXPECT_EQ(win::Utf8(name), row.className);
    const LONG style = ::GetWindowLongW(control, GWL_STYLE);
    EXPECT_EQ(style & row.styles, row.styles);
    EXPECT_EQ(style & row.notStyles, 0);
  }
  // The edit boxes' border: the dialog's 3D look draws it sunken.
  for (int id : {IDC_PART_TYPE, IDC_TRIM_ENTRY, IDC_TRIM_READOUT}) {
    const bool border = (::GetWindowLongW(Control(id), GWL_STYLE) & WS_BORDER) != 0 ||
                        (::GetWindowLongW(Control(id), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
    EXPECT_TRUE(border) << id;
  }
  // The up-down controls work alone, over -100..+100.
  for (int id : {IDC_SPIN_10X, IDC_SPIN_1X}) {
    EXPECT_EQ(::SendMessageW(Control(id), UDM_GETBUDDY, 0, 0), 0) << id;
    int lower = 0, upper = 0;
    ::SendMessageW(Control(id), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    EXPECT_EQ(lower, -100) << id;
    EXPECT_EQ(upper, 100) << id;
  }
  // The window itself: a popup with a caption, the window menu, both boxes
  // and a task-bar button of its own.
  const LONG style = ::GetWindowLongW(dialog, GWL_STYLE);
  const LONG wanted = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_NE(::GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
}

// Every control with an identifier sits where the template puts it, in
// dialog units of the template's font.
TEST_F(WinStartup, EveryControlSitsAtItsPlaceInDialogUnits) {
  Start();
  for (const ControlTemplate& row : MainDialogTemplate().controls) {
    if (row.id == kNoId) continue;
    SCOPED_TRACE(row.id);
    // The place and the size each in pixels, as the dialog makes them.
    RECT place{row.x, row.y, row.w, row.h};
    ::MapDialogRect(dialog, &place);
    const RECT expected{place.left, place.top, place.left + place.right, place.top + place.bottom};
    RECT actual;
    ::GetWindowRect(Control(row.id), &actual);
    ::MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.bottom, expected.bottom);
    // An up-down control may widen itself to fit its arrows.
    if (row.kind == ControlKind::UpDown) {
      EXPECT_GE(actual.right, expected.right);
      EXPECT_LE(actual.right, expected.right + 4);
    } else {
      EXPECT_EQ(actual.right, expected.right);
    }
  }
  RECT client;
  ::GetClientRect(dialog, &client);
  RECT whole{0, 0, 333, 194};
  ::MapDialogRect(dialog, &whole);
  EXPECT_EQ(client.right, whole.right);
  EXPECT_EQ(client.bottom, whole.bottom);
}

TEST_F(WinStartup, TheKitPictureIsBitmap146AtItsOwnSize) {
  Start();
  HWND picture = nullptr;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if ((::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) picture = child;
  }
  ASSERT_NE(picture, nullptr);
  auto bitmap = reinterpret_cast<HBITMAP>(::SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_NE(::GetObjectW(bitmap, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 118);
  EXPECT_EQ(info.bmHeight, 106);
  RECT area;
  ::GetClientRect(picture, &area);
  EXPECT_EQ(area.right, 118);
  EXPECT_EQ(area.bottom, 106);
}

TEST_F(WinStartup, TheWindowMenuOffersAboutAndTheSettingsFiles) {
  Start();
  HMENU menu = ::GetSystemMenu(dialog, FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = ::GetMenuItemCount(menu);
  ASSERT_GE(count, 4);
  Strings entries;
  for (int i = count - 5; i < count; ++i) {
    wchar_t text[64] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    entries.push_back(win::Utf8(text) + " " + std::to_string(::GetMenuItemID(menu, i)));
  }
  EXPECT_EQ(entries, (Strings{" 0", "&About Quillon... 16", "Save Settings... 512", "Load Settings... 528", "Bench... 544"}));
  // String 101 of the program's resources holds the About entry's text.
  wchar_t text[64] = {};
  ::LoadStringW(::GetModuleHandleW(nullptr), 101, text, 64);
  EXPECT_EQ(win::Utf8(text), "&About Quillon...");
}

TEST_F(WinStartup, Icon128IsTheWindowsBigAndSmallIconAndItsDragIcon) {
  Start();
  HICON big = reinterpret_cast<HICON>(::SendMessageW(dialog, WM_GETICON, ICON_BIG, 0));
  HICON smallIcon = reinterpret_cast<HICON>(::SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(smallIcon, big);
  EXPECT_EQ(big, ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128)));
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0)), big);
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(big, &info));
  BITMAP colours{};
  ::GetObjectW(info.hbmColor, sizeof colours, &colours);
  EXPECT_EQ(colours.bmWidth, 32);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
}

// The window menu's About entry: any command whose upper twelve bits are
// 0x0010 opens the About box; Enter closes it.
TEST_F(WinStartup, TheAboutBoxFromTheWindowMenu) {
  Start();
  for (WPARAM command : {0x0010, 0x0013}) {
    SCOPED_TRACE(command);
    const ModalSeen about = AnswerModal([&] { SysCommand(command); });
    EXPECT_EQ(about.title, "About Quillon");
    const Strings statics = about.Texts("Static");
    ASSERT_GE(statics.size(), 2u);
    EXPECT_EQ(statics[0], "Brindle Version 1.0");
    EXPECT_EQ(statics[1], "© 2026 the Quillon developers, MIT");
    EXPECT_EQ(about.Texts("Button"), Strings{"OK"});
    // Each text on one line in its box, none cut.
    for (const ChildWindow& child : about.children) {
      EXPECT_LE(child.textWidth, child.width) << child.text;
    }
    EXPECT_TRUE(::IsWindow(dialog));  // the panel stays
  }
}

}  // namespace
}  // namespace quillon::test
