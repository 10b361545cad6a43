#pragma once
// The Windows panel's window on the simulated kit, made in the test's own
// thread and worked the way a person's input reaches it: clicks as
// BM_CLICK or as mouse messages at a control, keys posted to the focused
// control and passed through IsDialogMessage as the dialog's message loop
// passes them, typed characters, focus moved to another control, the
// up-down's arrows clicked, window-menu commands. Message boxes are
// recorded, and the end of the process is noted instead of done.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/clock.h"
#include "sim/sim_kit.h"
#include "win/panel_window.h"

namespace quillon::test {

struct ChildWindow {
  std::string className;
  std::string text;
  int textWidth = 0;  // the text on one line in the control's font, in pixels
  int width = 0;      // the control's client area
};

// What a modal window (the About box, a message box) showed.
struct ModalSeen {
  std::string title;
  std::vector<ChildWindow> children;
  std::vector<std::string> Texts(const std::string& className) const;
};

struct WindowFixture : ::testing::Test {
  ManualClock clock;
  std::unique_ptr<SimKit> kit;
  std::unique_ptr<win::PanelWindow> window;
  HWND dialog = nullptr;
  std::vector<Message> messages;  // every message box, in order
  int exitCode = -1;              // -1: the process was not ended

  // The window on a fresh simulated kit, shown and painted once; through
  // the driver wrap gives, when given.
  void Start(SimKitOptions options = {}, const std::function<Driver&(SimKit&)>& wrap = {});
  // ... then "ON " and "Read Device" clicked, as a session begins.
  void StartAndRead(SimKitOptions options = {});
  // The real message boxes (MessageBoxW) instead of the record.
  void UseRealMessageBoxes();
  void TearDown() override;

  // Every message that waits, through the dialog's keyboard handling, and
  // every repaint that is due (the colour requests come with it).
  void Pump();

  HWND Control(int id) const;
  std::string Text(int id) const;
  bool Checked(int id) const;
  bool Visible(int id) const;
  std::string Title() const;

  // A click as the button's own BM_CLICK makes it.
  void Click(int id);
  // The left mouse button pressed and released at a point of the control
  // (fractions of its width and height).
  void MouseClick(int id, double fx = 0.5, double fy = 0.5);
  // A key pressed and released on the control that has the focus.
  void Key(UINT virtualKey);
  // The focus moved to the control as the dialog moves it (an edit box's
  // text is then selected), and the characters typed.
  void FocusAndType(int id, const std::string& text);
  // The focus set on another control.
  void SetFocusTo(int id);
  // The upper or lower arrow of an up-down control clicked.
  void ClickSpin(int id, bool up);
  // A window-menu command.
  void SysCommand(WPARAM command);

  // Runs action; the modal window it opens is looked at, then answered
  // with a key (Enter unless told) on its focused control. Returns what it
  // showed.
  ModalSeen AnswerModal(const std::function<void()>& action, UINT answer = VK_RETURN);
};

}  // namespace quillon::test
