#pragma once
// How the panel shows messages: a function that shows one. The window
// shows message boxes; tests record. The layers below hand their messages
// up in each operation's outcome; the panel shows them here, each once.

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "link/notices.h"

namespace quillon::app {

class Reporter {
 public:
  using ShowFn = std::function<void(const Message&)>;

  Reporter() : show_(&Reporter::ShowOnStderr) {}
  explicit Reporter(ShowFn show) : show_(std::move(show)) {}

  void Show(const Message& message) const { show_ ? show_(message) : ShowOnStderr(message); }
  void Show(const std::string& text) const { Show(Message{text, {}}); }

  // Each message of an operation once, in order; one that came more than
  // once says how often in its detail.
  void Show(const Notices& notices) const {
    for (const Notice& notice : notices) {
      Message message = notice.message;
      if (notice.count > 1) message.detail += (message.detail.empty() ? "" : "\n\n") + RepeatNote(notice.count);
      Show(message);
    }
  }

  static void ShowOnStderr(const Message& message) {
    if (message.text.empty() && message.detail.empty()) return;
    std::fprintf(stderr, "%s\n", message.text.c_str());
    if (!message.detail.empty()) std::fprintf(stderr, "%s\n", message.detail.c_str());
  }

  // "This happened 3 times during this operation."
  static std::string RepeatNote(int count) {
    return "This happened " + std::to_string(count) + " times during this operation.";
  }

 private:
  ShowFn show_;
};

}  // namespace quillon::app
