#include "tests/win/window_fixture.h"

#include <commctrl.h>

#include "tests/win/dialog_pump.h"
#include "win/wide_text.h"

namespace quillon::test {
namespace {

std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return win::Utf8(name);
}

// The modal window the timer looks for, and what it does with it.
HWND g_mainDialog = nullptr;
ModalSeen* g_seen = nullptr;
bool g_answered = false;
UINT g_answer = VK_RETURN;

// How wide the text is in the font the control draws it with.
int TextWidth(HWND control, const std::string& text) {
  const std::wstring wide = win::Wide(text);
  HDC dc = ::GetDC(control);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  return size.cx;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM) {
  // A picture's text is the number of its resource, not words.
  const LONG type = ::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK;
  const bool picture = ClassOf(child) == "Static" && (type == SS_ICON || type == SS_BITMAP);
  const std::string text = picture ? std::string() : WindowText(child);
  RECT area{};
  ::GetClientRect(child, &area);
  g_seen->children.push_back({ClassOf(child), text, TextWidth(child, text), area.right});
  return TRUE;
}

BOOL CALLBACK FindModal(HWND window, LPARAM found) {
  if (window != g_mainDialog && ::IsWindowVisible(window) && ClassOf(window) == "#32770") {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK LookAtModal(HWND, UINT, UINT_PTR timer, ::DWORD) {
  HWND modal = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindModal, reinterpret_cast<LPARAM>(&modal));
  if (modal == nullptr || g_answered) return;
  g_answered = true;
  ::KillTimer(nullptr, timer);
  g_seen->title = WindowText(modal);
  ::EnumChildWindows(modal, &CollectChild, 0);
  // A key, as a person answers it.
  HWND focus = ::GetFocus() != nullptr ? ::GetFocus() : modal;
  ::PostMessageW(focus, WM_KEYDOWN, g_answer, 1);
  ::PostMessageW(focus, WM_KEYUP, g_answer, 0xC0000001);
}

}  // namespace

std::vector<std::string> ModalSeen::Texts(const std::string& className) const {
  std::vector<std::string> texts;
  for (const ChildWindow& child : children) {
    if (child.className == className && !child.text.empty()) texts.push_back(child.text);
  }
  return texts;
}

void WindowFixture::Start(SimKitOptions options, const std::function<Driver&(SimKit&)>& wrap) {
  messages.clear();
  exitCode = -1;
  kit = std::make_unique<SimKit>(options, clock);
  window = std::make_unique<win::PanelWindow>(wrap ? wrap(*kit) : *kit, clock);
  window->showMessage = [this](HWND, const Message& message) { messages.push_back(message); };
  window->endProcess = [this](int code) { exitCode = code; };
  dialog = window->Create();
  ASSERT_NE(dialog, nullptr) << "the dialog could not be made: " << ::GetLastError();
  Pump();
}

void WindowFixture::StartAndRead(SimKitOptions options) {
  Start(options);
  Click(IDC_POWER_ON);
  Click(IDC_READ_DEVICE);
  ASSERT_TRUE(messages.empty()) << messages.front().text;
}

void WindowFixture::UseRealMessageBoxes() {
  window->showMessage = [this](HWND owner, const Message& message) {
    messages.push_back(message);
    win::ShowMessageBox(owner, message);
  };
}

void WindowFixture::TearDown() {
  window.reset();  // the window goes, the link shuts down
  Pump();
  dialog = nullptr;
  kit.reset();
}

void WindowFixture::Pump() {
  PumpDialogMessages(dialog);
}

HWND WindowFixture::Control(int id) const { return ::GetDlgItem(dialog, id); }

std::string WindowFixture::Text(int id) const { return WindowText(Control(id)); }

bool WindowFixture::Checked(int id) const { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

bool WindowFixture::Visible(int id) const { return ::IsWindowVisible(Control(id)) != FALSE; }

std::string WindowFixture::Title() const { return WindowText(dialog); }

void WindowFixture::Click(int id) {
  ASSERT_NE(Control(id), nullptr) << id;
  ::SendMessageW(Control(id), BM_CLICK, 0, 0);
  Pump();
}

void WindowFixture::MouseClick(int id, double fx, double fy) {
  HWND control = Control(id);
  ASSERT_NE(control, nullptr) << id;
  RECT area;
  ::GetClientRect(control, &area);
  const LPARAM at = MAKELPARAM(static_cast<int>(area.right * fx), static_cast<int>(area.bottom * fy));
  ::PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageW(control, WM_LBUTTONUP, 0, at);
  Pump();
}

void WindowFixture::Key(UINT virtualKey) {
  HWND focus = ::GetFocus();
  ASSERT_NE(focus, nullptr) << "no control has the focus";
  ::PostMessageW(focus, WM_KEYDOWN, virtualKey, 1);
  ::PostMessageW(focus, WM_KEYUP, virtualKey, 0xC0000001);
  Pump();
}

void WindowFixture::FocusAndType(int id, const std::string& text) {
  ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE);
  Pump();
  ASSERT_EQ(::GetFocus(), Control(id)) << id;
  for (wchar_t c : win::Wide(text)) ::PostMessageW(Control(id), WM_CHAR, c, 1);
  Pump();
}

void WindowFixture::SetFocusTo(int id) {
  ::SetFocus(Control(id));
  Pump();
}

void WindowFixture::ClickSpin(int id, bool up) { MouseClick(id, 0.5, up ? 0.25 : 0.75); }

void WindowFixture::SysCommand(WPARAM command) {
  ::SendMessageW(dialog, WM_SYSCOMMAND, command, 0);
  Pump();
}

ModalSeen WindowFixture::AnswerModal(const std::function<void()>& action, UINT answer) {
  ModalSeen seen;
  g_mainDialog = dialog;
  g_seen = &seen;
  g_answered = false;
  g_answer = answer;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &LookAtModal);
  action();
  if (!g_answered) ::KillTimer(nullptr, timer);
  g_seen = nullptr;
  return seen;
}

}  // namespace quillon::test
