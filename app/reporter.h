#pragma once
// How the Qt panel shows a message: a function that shows one. The window
// shows message boxes; tests record. Which messages an operation shows,
// each once with its count, is the panel's logic's (panel/panel_messages.h).

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "link/notices.h"
#include "link/printable_text.h"

namespace quillon::app {

class Reporter {
 public:
  using ShowFn = std::function<void(const Message&)>;

  Reporter() : show_(&Reporter::ShowOnStderr) {}
  explicit Reporter(ShowFn show) : show_(std::move(show)) {}

  void Show(const Message& message) const { show_ ? show_(message) : ShowOnStderr(message); }
  void Show(const std::string& text) const { Show(Message{text, {}}); }

  static void ShowOnStderr(const Message& message) {
    if (message.text.empty() && message.detail.empty()) return;
    std::fprintf(stderr, "%s\n", ShownText(message.text).c_str());
    if (!message.detail.empty()) std::fprintf(stderr, "%s\n", ShownText(message.detail).c_str());
  }

 private:
  ShowFn show_;
};

}  // namespace quillon::app
