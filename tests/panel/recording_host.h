#pragma once
// A window for the panel's logic without any toolkit: it keeps what each
// control of the main dialog shows (texts, checked radio buttons, shown or
// hidden) as the template made it, and records what the logic asked of it
// besides: messages, the wait cursor, the title and menu, the About box,
// the end of the process (which it turns into ProcessEnded).

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "panel/dialog_template.h"
#include "panel/panel_host.h"
#include "tests/support/process_ended.h"

namespace quillon::test {

class RecordingHost final : public PanelHost {
 public:
  RecordingHost() {
    for (const ControlTemplate& control : MainDialogTemplate().controls) {
      if (control.id == kNoId) continue;
      if (control.kind == ControlKind::Edit) texts[control.id] = std::string(control.text);
      if (control.kind == ControlKind::AutoRadioButton) checked[control.id] = false;
      shown[control.id] = (control.styles & kHidden) == 0;
    }
  }

  // What the controls show.
  std::map<int, std::string> texts;  // edit boxes
  std::map<int, bool> checked;       // radio buttons
  std::map<int, bool> shown;
  std::vector<int> visibilityCalls;  // every control shown or hidden, in order
  std::map<int, std::pair<int, int>> spinRanges;
  std::string title;
  std::vector<std::pair<unsigned, std::string>> menu;  // a separator is {0, ""}

  // What the user was told and asked.
  std::vector<Message> messages;
  int abouts = 0;
  int benchesOpened = 0;
  std::vector<bool> settingsAsked;  // true: to save
  std::string settingsAnswer;       // the path the user chooses ("" cancels)
  int exitCode = -1;                // -1: the process was not ended

  // Begins and ends of the wait cursor, and how deep it is now.
  int cursorBegins = 0;
  int cursorDepth = 0;

  // Everything that changed, in order: "text 1023 ' 10K'", "check 1033",
  // "message Turn Device Power ON first !", "cursor on", "cursor off",
  // "exit 1" (a push that changes nothing logs nothing).
  std::vector<std::string> log;

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Message& m : messages) out.push_back(m.text);
    return out;
  }
  bool Checked(int id) const { return checked.at(id); }
  bool Shown(int id) const { return shown.at(id); }
  const std::string& Text(int id) const { return texts.at(id); }

  void SetControlText(int id, const std::string& text) override {
    std::string& now = texts.at(id);
    if (now != text) log.push_back("text " + std::to_string(id) + " '" + text + "'");
    now = text;
  }
  std::string ControlText(int id) const override { return texts.at(id); }

  void SetRadioIndex(int firstId, int index) override {
    const std::vector<int> group = RadioGroupIds(MainDialogTemplate(), firstId);
    for (std::size_t i = 0; i < group.size(); ++i) {
      const bool on = index >= 0 && static_cast<std::size_t>(index) == i;
      if (on && !checked.at(group[i])) log.push_back("check " + std::to_string(group[i]));
      checked.at(group[i]) = on;
    }
  }
  int RadioIndex(int firstId) const override {
    const std::vector<int> group = RadioGroupIds(MainDialogTemplate(), firstId);
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (checked.at(group[i])) return static_cast<int>(i);
    }
    return -1;
  }

  void ShowControl(int id, bool on) override {
    visibilityCalls.push_back(id);
    shown.at(id) = on;
  }
  void SetSpinRange(int id, int lower, int upper) override { spinRanges[id] = {lower, upper}; }
  void SetTitle(const std::string& text) override { title = text; }
  void AppendSystemMenuSeparator() override { menu.emplace_back(0u, ""); }
  void AppendSystemMenuItem(unsigned command, const std::string& text) override { menu.emplace_back(command, text); }

  void ShowMessage(const Message& message) override {
    messages.push_back(message);
    log.push_back("message " + message.text);
  }
  void ShowAbout() override { ++abouts; }
  void OpenBench() override { ++benchesOpened; }
  void BeginWaitCursor() override {
    ++cursorBegins;
    ++cursorDepth;
    log.push_back("cursor on");
  }
  void EndWaitCursor() override {
    --cursorDepth;
    log.push_back("cursor off");
  }
  std::string AskSettingsFile(bool save) override {
    settingsAsked.push_back(save);
    return settingsAnswer;
  }
  void EndProcess(int code) override {
    exitCode = code;
    log.push_back("exit " + std::to_string(code));
    throw ProcessEnded{code};
  }
};

}  // namespace quillon::test
