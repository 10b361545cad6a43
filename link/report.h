#pragma once
// How the lower layers tell the user something without knowing about
// windows: a message sink. The panel shows message boxes, a command line
// writes to standard error, tests record. Nothing here ends the process:
// a failure that stops the work travels up as a value.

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

  Reporter();  // standard error
  explicit Reporter(ShowFn show);

  void Show(const Message& message) const;
  void Show(const std::string& text) const { Show(Message{text, {}}); }

  void SetShow(ShowFn show);

  static void ShowOnStderr(const Message& message);

 private:
  ShowFn show_;
};

}  // namespace quillon
