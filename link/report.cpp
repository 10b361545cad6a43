#include "link/report.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quillon {

Reporter::Reporter() : show_(&Reporter::ShowOnStderr), fatal_(&Reporter::ExitAfterStderr) {}

Reporter::Reporter(ShowFn show, FatalFn fatal) : show_(std::move(show)), fatal_(std::move(fatal)) {}

void Reporter::Show(const Message& message) const {
  if (show_) {
    show_(message);
  } else {
    ShowOnStderr(message);
  }
}

void Reporter::Fatal(const Message& message, int exitCode) const {
  if (fatal_) fatal_(message, exitCode);
  // A hook that returns must not let the caller go on driving the bus.
  ExitAfterStderr(fatal_ ? Message{} : message, exitCode);
}

void Reporter::SetShow(ShowFn show) { show_ = std::move(show); }
void Reporter::SetFatal(FatalFn fatal) { fatal_ = std::move(fatal); }

void Reporter::ShowOnStderr(const Message& message) {
  if (message.text.empty() && message.detail.empty()) return;
  std::fprintf(stderr, "%s\n", message.text.c_str());
  if (!message.detail.empty()) std::fprintf(stderr, "%s\n", message.detail.c_str());
}

void Reporter::ExitAfterStderr(const Message& message, int exitCode) {
  ShowOnStderr(message);
  std::fflush(nullptr);
  std::exit(exitCode);
}

}  // namespace quillon
