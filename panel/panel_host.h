#pragma once
// What the panel's logic asks of the window it runs in. The logic decides
// what every control shows and what the user is told; a window (Qt on
// Linux, Win32 on Windows, a recording fake in the tests) only does it.
// Controls are named by their identifiers in the dialog template
// (panel/dialog_template.h), which the window built them from.

#include <string>

#include "link/notices.h"

namespace quillon {

class PanelHost {
 public:
  virtual ~PanelHost() = default;

  // The controls, for the data exchange: an edit box's whole text, and the
  // checked button of the radio group that starts at firstId as its index
  // in the group. SetRadioIndex checks that button and unchecks the rest,
  // so -1 (or any index without a button) leaves the group unchecked;
  // RadioIndex is -1 when no button of the group is checked.
  virtual void SetControlText(int id, const std::string& text) = 0;
  virtual std::string ControlText(int id) const = 0;
  virtual void SetRadioIndex(int firstId, int index) = 0;
  virtual int RadioIndex(int firstId) const = 0;

  // Shows or hides a control (the trim panel follows the part read).
  virtual void ShowControl(int id, bool shown) = 0;
  // The range of an up-down control; its upper arrow moves towards upper.
  virtual void SetSpinRange(int id, int lower, int upper) = 0;

  // The window's title, and its system menu (or what stands in for it):
  // a separator, an entry whose choice comes back as OnSysCommand(command).
  virtual void SetTitle(const std::string& title) = 0;
  virtual void AppendSystemMenuSeparator() = 0;
  virtual void AppendSystemMenuItem(unsigned command, const std::string& text) = 0;

  // A modal message box with an OK button; returns when the user answered.
  virtual void ShowMessage(const Message& message) = 0;
  // The About box, modal.
  virtual void ShowAbout() = 0;
  // The wait cursor over a chip operation; every Begin is followed by one End.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // Asks for a settings file to save to (save) or load from; empty when the
  // user cancels.
  virtual std::string AskSettingsFile(bool save) = 0;
  // The window menu's "Bench...": the bench window, as a program of its
  // own with the panel's options; the panel keeps its kit.
  virtual void OpenBench() = 0;

  // Ends the process with the exit code, after a failed bus write (whose
  // message has been shown). The real windows do not return from it.
  virtual void EndProcess(int exitCode) = 0;
};

}  // namespace quillon
