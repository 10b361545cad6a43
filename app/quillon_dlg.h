#pragma once
// The main window on Qt: a view of the panel's logic (panel/quillon_panel.h).
// It builds the controls from the panel's template, hands every click,
// focus loss, up-down step and window-menu command to the logic, and does
// what the logic asks of its window (PanelHost): control texts and radio
// choices, colours, message boxes through the reporter it is given, the
// wait cursor, the file dialog, the end of the process.

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "app/dialog/cdialog.h"
#include "app/reporter.h"
#include "link/clock.h"
#include "link/driver.h"
#include "panel/panel_host.h"
#include "panel/quillon_panel.h"

namespace quillon::app {

class CQuillonDlg : public CDialog, public PanelHost {
  Q_OBJECT

 public:
  // Makes the window's logic, given the window (tests put in their own).
  using PanelMaker = std::function<std::unique_ptr<QuillonPanel>(PanelHost& window)>;

  // The driver stays the caller's.
  CQuillonDlg(Driver& driver, const Reporter& reporter, Clock& clock, QWidget* parent = nullptr);
  // The window owns the driver (and whatever it wraps).
  CQuillonDlg(std::unique_ptr<Driver> driver, const Reporter& reporter, Clock& clock, QWidget* parent = nullptr);
  CQuillonDlg(const PanelMaker& makePanel, const Reporter& reporter, QWidget* parent = nullptr);
  ~CQuillonDlg() override;

  // How the process ends after a failed bus write, once the message has
  // been shown: exit code 1 (tests put in their own).
  std::function<void(int exitCode)> ProcessExit;

  // Asks the user for a settings file to save to (true) or load from;
  // empty when the user cancels. A file dialog unless a test puts in its own.
  std::function<QString(bool save)> ChooseSettingsFile;

  // Starts the bench window as a program of its own (tests put in their own).
  std::function<void()> StartBench;

  QIcon MainIcon;

  QuillonPanel& Panel() { return *panel_; }
  const QuillonPanel& Panel() const { return *panel_; }

  void OnSysCommand(unsigned id, long param) override;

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

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  ColourAnswer OnCtlColor(QWidget* control, CtlColor kind) override;
  void PostNcDestroy() override;

 private:
  void ConnectControls();
  void NameControlsForScreenReaders();

  const Reporter& reporter_;
  std::unique_ptr<QuillonPanel> panel_;
};

}  // namespace quillon::app
