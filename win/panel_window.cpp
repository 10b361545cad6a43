#include "win/panel_window.h"

#include <commctrl.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "panel/dialog_template.h"
#include "panel/panel_resources.h"
#include "win/about_box.h"
#include "win/dialog_builder.h"
#include "win/file_dialog.h"
#include "win/wide_text.h"

namespace quillon::win {

PanelWindow::PanelWindow(std::function<std::unique_ptr<QuillonPanel>(PanelHost&)> makePanel)
    : showMessage(&ShowMessageBox),
      chooseSettingsFile(&AskForSettingsFile),
      endProcess(&EndTheProcess),
      startBench(&StartBenchProgram),
      panel_(makePanel(*this)),
      mainIcon_(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

PanelWindow::PanelWindow(std::unique_ptr<Driver> driver, Clock& clock, KitSelector kit)
    : PanelWindow([&](PanelHost& window) {
        auto panel = std::make_unique<QuillonPanel>(window, std::move(driver), clock);
        panel->Selector = kit;
        return panel;
      }) {}

PanelWindow::PanelWindow(Driver& driver, Clock& clock)
    : PanelWindow([&](PanelHost& window) { return std::make_unique<QuillonPanel>(window, driver, clock); }) {}

PanelWindow::~PanelWindow() {
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
}

std::vector<WORD> PanelWindow::MakeTemplate() {
  // The up-down controls' window class is registered by comctl32.
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_UPDOWN_CLASS};
  ::InitCommonControlsEx(&controls);
  return BuildDialogTemplate(MainDialogTemplate(), MainDialogFrame());
}

INT_PTR PanelWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_SYSCOMMAND:
      // The About box and the settings entries; the rest is the window's own.
      return result_ == 0 && panel_->OnSysCommand(static_cast<unsigned>(wParam)) ? TRUE : FALSE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return OnCtlColor(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_PAINT:
      return OnPaint() ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(mainIcon_);
    case WM_SETCURSOR:
      // A chip operation keeps the wait cursor wherever the pointer goes.
      if (waitDepth_ > 0) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return Answer(TRUE);
      }
      return FALSE;
    case WM_QUERYENDSESSION:
      return Answer(TRUE);  // never held up: the panel ends with the session
    case WM_ENDSESSION:
      if (wParam) EndWithTheSession();
      return Answer(0);
    case WM_NCDESTROY:
      OnNcDestroy();
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR PanelWindow::OnInitDialog() {
  ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(mainIcon_));
  ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(mainIcon_));
  panel_->OnInitDialog();
  return TRUE;  // the focus goes to the first tab stop
}

void PanelWindow::OnCommand(int id, int code) {
  if (result_ != 0) return;  // ending: the controls go without telling
  if (id == IDOK) {
    // Enter outside a push button: every control into its field, then the end.
    panel_->OnOK();
    End(IDOK);
  } else if (id == IDCANCEL) {
    End(IDCANCEL);  // Escape, the close box, Close on the window menu
  } else if (code == BN_CLICKED) {
    panel_->OnClicked(id);
  } else if (code == EN_KILLFOCUS) {
    panel_->OnKillFocus(id);
  }
}

INT_PTR PanelWindow::OnNotify(const NMHDR& header) {
  if (header.code != UDN_DELTAPOS || result_ != 0) return FALSE;
  const auto& step = reinterpret_cast<const NMUPDOWN&>(header);
  if (!panel_->OnDeltaPos(static_cast<int>(header.idFrom), step.iDelta)) return FALSE;
  return Answer(0);  // the step is accepted
}

INT_PTR PanelWindow::OnCtlColor(UINT message, HDC dc, HWND control) {
  const auto kind = static_cast<CtlColor>(message - WM_CTLCOLORMSGBOX);
  const int id = control == hwnd_ ? 0 : ::GetDlgCtrlID(control);
  // The window's default colours first; the panel changes what it names.
  const auto fallback = reinterpret_cast<HBRUSH>(
      ::DefWindowProcW(hwnd_, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  ColourAnswer answer;
  if (inColourRequest_) {
    // Showing or hiding the trim panel asked again: colours only.
    answer = ColourRule(kind, id, panel_->Brushes);
  } else {
    inColourRequest_ = true;
    answer = panel_->OnCtlColor(kind, id);
    inColourRequest_ = false;
  }
  if (answer.textColor) ::SetTextColor(dc, ColorOf(*answer.textColor));
  if (answer.bkColor) ::SetBkColor(dc, ColorOf(*answer.bkColor));
  if (answer.bkMode) ::SetBkMode(dc, static_cast<int>(*answer.bkMode));
  return reinterpret_cast<INT_PTR>(answer.brush ? brushes_.For(*answer.brush) : fallback);
}

bool PanelWindow::OnPaint() {
  if (!::IsIconic(hwnd_)) return false;
  // Minimised: the icon in the middle of the client area.
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(hwnd_, &paint);
  ::SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  const int iconWidth = ::GetSystemMetrics(SM_CXICON);
  const int iconHeight = ::GetSystemMetrics(SM_CYICON);
  RECT client;
  ::GetClientRect(hwnd_, &client);
  const int x = (client.right - client.left - iconWidth + 1) / 2;
  const int y = (client.bottom - client.top - iconHeight + 1) / 2;
  ::DrawIcon(dc, x, y, mainIcon_);
  ::EndPaint(hwnd_, &paint);
  return true;
}

void PanelWindow::End(int result) {
  result_ = result;
  if (modal_) {
    ::EndDialog(hwnd_, result);
  } else {
    ::DestroyWindow(hwnd_);
  }
}

void PanelWindow::EndWithTheSession() {
  // Windows may end the process as soon as WM_ENDSESSION has been answered:
  // the window goes now, and the link shuts down with it, even from within
  // a message box's loop. Nothing is shown any more, as no one would answer it.
  sessionEnded_ = true;
  if (hwnd_ == nullptr) return;
  if (result_ == 0) result_ = IDCANCEL;
  if (modal_) ::EndDialog(hwnd_, result_);  // the modal loop ends with the window
  ::DestroyWindow(hwnd_);
}

void PanelWindow::OnNcDestroy() {
  if (gone_) return;
  gone_ = true;
  if (result_ == 0) result_ = IDCANCEL;  // destroyed from outside
  hwnd_ = nullptr;
  // After the window's last message, however it closed: the link shuts
  // down (once), then the brushes go.
  panel_->PostNcDestroy();
  brushes_.Release();
}

// What the logic asks of its window.

void PanelWindow::SetControlText(int id, const std::string& text) {
  if (hwnd_ == nullptr) return;
  // Unchanged text stays as it is, with its caret and selection.
  if (ControlText(id) != text) ::SetDlgItemTextW(hwnd_, id, Wide(text).c_str());
}

std::string PanelWindow::ControlText(int id) const {
  HWND control = hwnd_ != nullptr ? ::GetDlgItem(hwnd_, id) : nullptr;
  if (control == nullptr) return {};
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

void PanelWindow::SetRadioIndex(int firstId, int index) {
  if (hwnd_ == nullptr) return;
  const std::vector<int> group = RadioGroupIds(MainDialogTemplate(), firstId);
  for (std::size_t i = 0; i < group.size(); ++i) {
    const bool on = index >= 0 && static_cast<std::size_t>(index) == i;
    ::CheckDlgButton(hwnd_, group[i], on ? BST_CHECKED : BST_UNCHECKED);
  }
}

int PanelWindow::RadioIndex(int firstId) const {
  if (hwnd_ == nullptr) return -1;
  const std::vector<int> group = RadioGroupIds(MainDialogTemplate(), firstId);
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (::IsDlgButtonChecked(hwnd_, group[i]) == BST_CHECKED) return static_cast<int>(i);
  }
  return -1;
}

void PanelWindow::ShowControl(int id, bool shown) {
  HWND control = hwnd_ != nullptr ? ::GetDlgItem(hwnd_, id) : nullptr;
  if (control == nullptr) return;
  const bool visible = (::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
  if (visible != shown) ::ShowWindow(control, shown ? SW_SHOWNORMAL : SW_HIDE);
}

void PanelWindow::SetSpinRange(int id, int lower, int upper) {
  if (hwnd_ != nullptr) ::SendDlgItemMessageW(hwnd_, id, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}

void PanelWindow::SetTitle(const std::string& title) {
  if (hwnd_ != nullptr) ::SetWindowTextW(hwnd_, Wide(title).c_str());
}

void PanelWindow::AppendSystemMenuSeparator() {
  if (HMENU menu = hwnd_ != nullptr ? ::GetSystemMenu(hwnd_, FALSE) : nullptr) {
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
}

void PanelWindow::AppendSystemMenuItem(unsigned command, const std::string& text) {
  if (HMENU menu = hwnd_ != nullptr ? ::GetSystemMenu(hwnd_, FALSE) : nullptr) {
    ::AppendMenuW(menu, MF_STRING, command, Wide(text).c_str());
  }
}

void PanelWindow::ShowMessage(const Message& message) {
  if (showMessage && !sessionEnded_) showMessage(hwnd_, message);
}

void PanelWindow::ShowAbout() {
  if (!sessionEnded_) RunAboutBox(hwnd_);
}

void PanelWindow::BeginWaitCursor() {
  if (waitDepth_++ == 0) cursorBeforeWait_ = ::GetCursor();
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
}

void PanelWindow::EndWaitCursor() {
  if (waitDepth_ == 0) return;
  if (--waitDepth_ == 0) ::SetCursor(cursorBeforeWait_ != nullptr ? cursorBeforeWait_ : ::LoadCursorW(nullptr, IDC_ARROW));
}

std::string PanelWindow::AskSettingsFile(bool save) {
  return chooseSettingsFile && !sessionEnded_ ? chooseSettingsFile(hwnd_, save) : std::string();
}

void PanelWindow::OpenBench() {
  if (startBench && !sessionEnded_) startBench(hwnd_);
}

void PanelWindow::EndProcess(int exitCode) {
  if (endProcess) endProcess(exitCode);
}

// The defaults.

void ShowMessageBox(HWND owner, const Message& message) {
  std::string text = message.text;
  if (!message.detail.empty()) text += "\r\n\r\n" + message.detail;
  ::MessageBoxW(owner, Wide(text).c_str(), Wide(kAppName).c_str(), MB_OK);
}

void StartBenchProgram(HWND owner) {
  wchar_t program[32768] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, program, static_cast<DWORD>(std::size(program)));
  // The panel's own command line, the program's name as it was given.
  std::wstring line = std::wstring(::GetCommandLineW()) + L" --bench";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (length > 0 && length < std::size(program) &&
      ::CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return;
  }
  ShowMessageBox(owner, Message{"The bench window could not be started.", "Start it with: quillon --bench"});
}

std::string AskForSettingsFile(HWND owner, bool save) {
  return AskFileName(owner, {save, L"Settings files (*.json)\0*.json\0All files (*.*)\0*.*\0", L"json", nullptr});
}

void EndTheProcess(int exitCode) {
  std::fflush(nullptr);
  ::ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace quillon::win
