#pragma once
// How the lower layers talk to the user without knowing about windows:
// a message sink for modal messages and a fatal hook that ends the process.
// The application installs its own (message boxes); tests install recorders.

#include <functional>
#include <string>

namespace quillon {

struct Message {
  std::string text;    // the main text, exactly as the user must see it
  std::string detail;  // optional extra lines (a reason and a way out)
};

class Reporter {
 public:
  using ShowFn = std::function<void(const Message&)>;
  // Shows the message and ends the process with the exit code. Must not
  // return; a test hook may throw instead.
  using FatalFn = std::function<void(const Message&, int exitCode)>;

  Reporter();
  Reporter(ShowFn show, FatalFn fatal);

  void Show(const Message& message) const;
  void Show(const std::string& text) const { Show(Message{text, {}}); }
  [[noreturn]] void Fatal(const Message& message, int exitCode) const;
  [[noreturn]] void Fatal(const std::string& text, int exitCode) const {
    Fatal(Message{text, {}}, exitCode);
  }

  void SetShow(ShowFn show);
  void SetFatal(FatalFn fatal);

  // Defaults for a process without a window: standard error, then exit().
  static void ShowOnStderr(const Message& message);
  [[noreturn]] static void ExitAfterStderr(const Message& message, int exitCode);

 private:
  ShowFn show_;
  FatalFn fatal_;
};

}  // namespace quillon
