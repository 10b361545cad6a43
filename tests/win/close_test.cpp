// How the Windows panel ends and what it paints with: Enter, Escape, the
// close box, the end of the Windows session (also over a message box, and
// in the modal loop quillon.exe runs) and the rest each end it once, with
// the link shut down once when the window has gone; the colour requests
// are answered with one native brush per colour, freed with the window;
// the wait cursor covers the chip operations.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/forwarding_driver.h"
#include "panel/dialog_template.h"
#include "tests/win/window_fixture.h"

namespace quillon::test {
namespace {

using WinClosing = WindowFixture;
using WinColours = WindowFixture;
using WinWaitCursor = WindowFixture;

TEST_F(WinClosing, EachWayToCloseEndsTheWindowAndShutsTheLinkDownOnce) {
  struct Case {
    const char* label;
    std::function<void(WindowFixture&)> close;
    int result;
  };
  const Case cases[] = {
      {"Enter in a read-out box", [](WindowFixture& f) {
         f.FocusAndType(IDC_PART_TYPE, "typed");
         f.Key(VK_RETURN);
       }, IDOK},
      {"Escape", [](WindowFixture& f) { f.Key(VK_ESCAPE); }, IDCANCEL},
      {"the close box", [](WindowFixture& f) { f.SysCommand(SC_CLOSE); }, IDCANCEL},
      {"WM_CLOSE from outside", [](WindowFixture& f) {
         ::PostMessageW(f.dialog, WM_CLOSE, 0, 0);
         f.Pump();
       }, IDCANCEL},
      {"the end of the Windows session", [](WindowFixture& f) {
         ::SendMessageW(f.dialog, WM_QUERYENDSESSION, 0, 0);
         ::SendMessageW(f.dialog, WM_ENDSESSION, TRUE, 0);
         f.Pump();
       }, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Start();
    Click(IDC_POWER_ON);
    ASSERT_TRUE(kit->Powered());
    ASSERT_EQ(kit->Counts().purges, 0);
    c.close(*this);
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_EQ(window->Result(), c.result);
    // The link went idle once the window had gone: supply off, purged.
    EXPECT_FALSE(kit->Powered());
    EXPECT_EQ(kit->Counts().purges, 1);
    window.reset();
    EXPECT_EQ(kit->Counts().purges, 1);
    TearDown();
  }
}

// What the timer below works the modal window with.
WindowFixture* modalTest = nullptr;
bool poweredBeforeTheEnd = false;
LRESULT queryAnswer = 0;

void CALLBACK EndTheSessionFromTheModalLoop(HWND, UINT, UINT_PTR timer, ::DWORD) {
  HWND panel = modalTest->window->Window();
  if (panel == nullptr) return;  // not up yet: the next tick
  ::KillTimer(nullptr, timer);
  ::SendMessageW(::GetDlgItem(panel, IDC_POWER_ON), BM_CLICK, 0, 0);
  poweredBeforeTheEnd = modalTest->kit->Powered();
  queryAnswer = ::SendMessageW(panel, WM_QUERYENDSESSION, 0, 0);
  ::SendMessageW(panel, WM_ENDSESSION, TRUE, 0);
}

// quillon.exe runs its window modally: the end of the session, taken in
// that loop, ends the window and its loop with the link shut down once.
TEST_F(WinClosing, TheEndOfTheSessionEndsTheModalWindow) {
  kit = std::make_unique<SimKit>(SimKitOptions{}, clock);
  window = std::make_unique<win::PanelWindow>(*kit, clock);
  window->showMessage = [this](HWND, const Message& message) { messages.push_back(message); };
  window->endProcess = [this](int code) { exitCode = code; };
  modalTest = this;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &EndTheSessionFromTheModalLoop);
  ASSERT_NE(timer, 0u);
  const INT_PTR result = window->DoModal();
  modalTest = nullptr;
  EXPECT_NE(result, -1);
  EXPECT_EQ(window->Result(), IDCANCEL);
  EXPECT_TRUE(poweredBeforeTheEnd);
  EXPECT_NE(queryAnswer, 0) << "the panel held the session up";
  EXPECT_FALSE(kit->Powered());
  EXPECT_EQ(kit->Counts().purges, 1);
  window.reset();
  EXPECT_EQ(kit->Counts().purges, 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(exitCode, -1);
}

TEST_F(WinClosing, EnterReadsEveryControlIntoItsFieldFirst) {
  Start();
  MouseClick(IDC_COUNTER_100K);  // pushes every field: what was typed before goes
  FocusAndType(IDC_PART_TYPE, "typed");
  FocusAndType(IDC_COUNTER, "x");
  Key(VK_RETURN);
  ASSERT_EQ(window->Result(), IDOK);
  EXPECT_EQ(window->Panel().PartTypeText, "typed");
  EXPECT_EQ(window->Panel().CounterText, "x");
  EXPECT_EQ(window->Panel().CounterChoice, 5);
}

// On a focused push button, Enter presses it; the window stays.
TEST_F(WinClosing, EnterOnAPushButtonPressesIt) {
  Start();
  Click(IDC_POWER_ON);
  ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(IDC_READ_DEVICE)), TRUE);
  Key(VK_RETURN);
  EXPECT_TRUE(::IsWindow(dialog));
  EXPECT_EQ(window->Result(), 0);
  EXPECT_EQ(Text(IDC_PART_TYPE), "ZT7410C");
}

TEST_F(WinColours, EachRequestIsAnsweredWithThePanelsColours) {
  Start();
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  struct Case {
    UINT message;
    int id;  // 0: the dialog itself
    COLORREF brush;
    COLORREF text;  // CLR_INVALID: left as the default answer sets it
    COLORREF background;
    int mode;
  };
  const Case cases[] = {
      {WM_CTLCOLOREDIT, IDC_PART_TYPE, RGB(128, 255, 255), RGB(0, 0, 0), CLR_INVALID, TRANSPARENT},
      {WM_CTLCOLOREDIT, IDC_TRIM_ENTRY, RGB(128, 255, 255), RGB(0, 0, 0), CLR_INVALID, TRANSPARENT},
      {WM_CTLCOLORBTN, IDC_READ_DEVICE, RGB(180, 255, 180), RGB(0, 0, 0), RGB(0, 0, 0), TRANSPARENT},
      {WM_CTLCOLORBTN, IDC_PROGRAM_DEVICE, RGB(180, 255, 180), RGB(0, 0, 0), RGB(20, 20, 255), TRANSPARENT},
      {WM_CTLCOLORBTN, IDC_NEG_PULSE, face, CLR_INVALID, CLR_INVALID, OPAQUE},
      {WM_CTLCOLORSTATIC, IDC_COUNTER_1, face, CLR_INVALID, CLR_INVALID, OPAQUE},
      {WM_CTLCOLORSTATIC, IDC_POWER_FRAME, face, CLR_INVALID, CLR_INVALID, OPAQUE},
      {WM_CTLCOLORDLG, 0, face, CLR_INVALID, CLR_INVALID, OPAQUE},
  };
  HDC dc = ::CreateCompatibleDC(nullptr);
  std::vector<HBRUSH> ours;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ::SetBkMode(dc, OPAQUE);
    HWND control = c.id == 0 ? dialog : Control(c.id);
    auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessageW(dialog, c.message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    ASSERT_NE(brush, nullptr);
    LOGBRUSH logical{};
    ASSERT_NE(::GetObjectW(brush, sizeof logical, &logical), 0);
    EXPECT_EQ(logical.lbColor, c.brush);
    if (c.text != CLR_INVALID) {
      EXPECT_EQ(::GetTextColor(dc), c.text);
    }
    if (c.background != CLR_INVALID) {
      EXPECT_EQ(::GetBkColor(dc), c.background);
    }
    EXPECT_EQ(::GetBkMode(dc), c.mode);
    if (logical.lbColor != face) ours.push_back(brush);
  }
  ::DeleteDC(dc);
  // One brush per colour, however often asked; gone with the window.
  EXPECT_EQ(window->BrushCount(), 2u);
  EXPECT_EQ(ours[0], ours[1]);
  EXPECT_EQ(ours[2], ours[3]);
  Key(VK_ESCAPE);
  EXPECT_EQ(window->BrushCount(), 0u);
  for (HBRUSH brush : ours) EXPECT_EQ(::GetObjectType(brush), 0u);
}

// Samples the cursor at every write to the bus.
class CursorAtEachWrite final : public ForwardingDriver {
 public:
  explicit CursorAtEachWrite(Driver& inner) : ForwardingDriver(inner) {}
  std::vector<bool> waiting;

  LoadOutcome Load() override {
    LoadOutcome outcome = ForwardingDriver::Load();
    auto write = outcome.entries.FT_Write;
    outcome.entries.FT_Write = [this, write](FT_HANDLE handle, void* buffer, DWORD length, DWORD* written) {
      waiting.push_back(::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT));
      return write(handle, buffer, length, written);
    };
    return outcome;
  }
};

TEST_F(WinWaitCursor, CoversEveryBusWriteOfAChipOperationAndEndsWithIt) {
  std::unique_ptr<CursorAtEachWrite> watch;
  Start({}, [&](SimKit& simulated) -> Driver& {
    watch = std::make_unique<CursorAtEachWrite>(simulated);
    return *watch;
  });
  struct Case {
    int id;
    bool waits;
  };
  const Case cases[] = {
      {IDC_POWER_ON, false}, {IDC_READ_DEVICE, true},  {IDC_PROGRAM_DEVICE, true}, {IDC_RESET_LO, false},
      {IDC_TRIM_READ, true}, {IDC_TRIM_PROGRAM, true}, {IDC_NEG_PULSE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    watch->waiting.clear();
    Click(c.id);
    ASSERT_FALSE(watch->waiting.empty());
    EXPECT_EQ(std::count(watch->waiting.begin(), watch->waiting.end(), c.waits), watch->waiting.size());
    EXPECT_NE(::GetCursor(), ::LoadCursorW(nullptr, IDC_WAIT));
  }
  EXPECT_TRUE(messages.empty());
}

// Once armed, refuses every bit-mode change and pin read.
class RefusingWhenArmed final : public ForwardingDriver {
 public:
  explicit RefusingWhenArmed(Driver& inner) : ForwardingDriver(inner) {}
  bool armed = false;

  LoadOutcome Load() override {
    LoadOutcome outcome = ForwardingDriver::Load();
    auto setMode = outcome.entries.FT_SetBitMode;
    outcome.entries.FT_SetBitMode = [this, setMode](FT_HANDLE handle, UCHAR mask, UCHAR mode) {
      return armed ? FT_IO_ERROR : setMode(handle, mask, mode);
    };
    auto getMode = outcome.entries.FT_GetBitMode;
    outcome.entries.FT_GetBitMode = [this, getMode](FT_HANDLE handle, UCHAR* pins) {
      return armed ? FT_IO_ERROR : getMode(handle, pins);
    };
    return outcome;
  }
};

// Windows ends the session while a message box is open over the panel:
// the box's loop takes the end of the session, the link shuts down once
// with the supply off, and no later message box is shown (none would be
// answered; each would hold the log-off up).
TEST_F(WinClosing, TheEndOfTheSessionDuringAMessageBoxShowsNoMoreAndShutsTheLinkDownOnce) {
  std::unique_ptr<RefusingWhenArmed> refusing;
  Start({}, [&](SimKit& simulated) -> Driver& {
    refusing = std::make_unique<RefusingWhenArmed>(simulated);
    return *refusing;
  });
  Click(IDC_POWER_ON);
  ASSERT_TRUE(kit->Powered());
  // Read Device then has two messages to show.
  refusing->armed = true;
  window->showMessage = [this](HWND owner, const Message& message) {
    messages.push_back(message);
    if (messages.size() > 1) return;
    EXPECT_NE(::SendMessageW(owner, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0) << "the panel held the session up";
    ::SendMessageW(owner, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  };
  Click(IDC_READ_DEVICE);
  EXPECT_FALSE(::IsWindow(dialog));
  ASSERT_EQ(messages.size(), 1u) << "shown after the end: " << messages.back().text;
  EXPECT_FALSE(kit->Powered());
  EXPECT_EQ(kit->Counts().purges, 1);
  window.reset();
  EXPECT_EQ(kit->Counts().purges, 1);
}

}  // namespace
}  // namespace quillon::test
