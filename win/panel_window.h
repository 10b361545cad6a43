#pragma once
// The main window on Windows: a native dialog made from the panel's
// template (panel/dialog_template.h) and a view of the panel's logic
// (panel/quillon_panel.h). It hands every click, focus loss, up-down step
// and window-menu command to the logic, answers the controls' colour
// requests with the logic's colours, and does what the logic asks of its
// window (PanelHost): control texts and radio choices, message boxes, the
// About box, the wait cursor, the file dialog, the end of the process.
// However the window closes, the link shuts down once, when it is gone;
// when Windows ends the session (log-off, shut-down) it closes at once.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chip/kit.h"
#include "link/clock.h"
#include "link/driver.h"
#include "panel/panel_host.h"
#include "panel/quillon_panel.h"
#include "win/native_brushes.h"
#include "win/native_dialog.h"

namespace quillon::win {

class PanelWindow final : public NativeDialog, public PanelHost {
 public:
  // The window owns the driver (and whatever it wraps).
  PanelWindow(std::unique_ptr<Driver> driver, Clock& clock, KitSelector kit = {});
  // The driver stays the caller's.
  PanelWindow(Driver& driver, Clock& clock);
  ~PanelWindow() override;
  PanelWindow(const PanelWindow&) = delete;
  PanelWindow& operator=(const PanelWindow&) = delete;

  // DoModal() runs the window until Enter (IDOK), Escape or the close box
  // (IDCANCEL) ends it; the window is gone when it returns. A window of
  // Create() (a test's own loop) is destroyed by them.
  // How the window ended: IDOK or IDCANCEL; 0 while it is open.
  int Result() const { return result_; }
  QuillonPanel& Panel() { return *panel_; }
  HICON MainIcon() const { return mainIcon_; }
  // The brushes made so far for the colour requests (one per colour).
  std::size_t BrushCount() const { return brushes_.Count(); }

  // How the window tells, asks and ends; tests put in their own.
  std::function<void(HWND owner, const Message& message)> showMessage;
  std::function<std::string(HWND owner, bool save)> chooseSettingsFile;
  std::function<void(int exitCode)> endProcess;
  std::function<void(HWND owner)> startBench;

  // What the logic asks of its window.
  void SetControlText(int id, const std::string& text) override;
  std::string ControlText(int id) const override;
  void SetRadioIndex(int firstId, int index) override;
  int RadioIndex(int firstId) const override;
  void ShowControl(int id, bool shown) override;
  void SetSpinRange(int id, int lower, int upper) override;
  void SetTitle(const std::string& title) override;
  void AppendSystemMenuSeparator() override;
  void AppendSystemMenuItem(unsigned command, const std::string& text) override;
  void ShowMessage(const Message& message) override;
  void ShowAbout() override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  std::string AskSettingsFile(bool save) override;
  void OpenBench() override;
  void EndProcess(int exitCode) override;

 private:
  explicit PanelWindow(std::function<std::unique_ptr<QuillonPanel>(PanelHost&)> makePanel);

  std::vector<WORD> MakeTemplate() override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnInitDialog() override;
  void OnCommand(int id, int code);
  INT_PTR OnNotify(const NMHDR& header);
  INT_PTR OnCtlColor(UINT message, HDC dc, HWND control);
  bool OnPaint();
  void OnNcDestroy();
  void End(int result);
  void EndWithTheSession();

  std::unique_ptr<QuillonPanel> panel_;
  HICON mainIcon_ = nullptr;
  NativeBrushes brushes_;
  int result_ = 0;
  bool gone_ = false;  // the window has been destroyed
  bool sessionEnded_ = false;  // Windows is ending the session: nothing more is shown
  bool inColourRequest_ = false;
  int waitDepth_ = 0;
  HCURSOR cursorBeforeWait_ = nullptr;
};

// What the window does unless told otherwise.
void ShowMessageBox(HWND owner, const Message& message);
std::string AskForSettingsFile(HWND owner, bool save);
// This program again with the panel's command line and --bench.
void StartBenchProgram(HWND owner);
[[noreturn]] void EndTheProcess(int exitCode);

}  // namespace quillon::win
