#include "link/report.h"

#include <cstdio>
#include <utility>

namespace quillon {

Reporter::Reporter() : show_(&Reporter::ShowOnStderr) {}

Reporter::Reporter(ShowFn show) : show_(std::move(show)) {}

void Reporter::Show(const Message& message) const {
  if (show_) {
    show_(message);
  } else {
    ShowOnStderr(message);
  }
}

void Reporter::SetShow(ShowFn show) { show_ = std::move(show); }

void Reporter::ShowOnStderr(const Message& message) {
  if (message.text.empty() && message.detail.empty()) return;
  std::fprintf(stderr, "%s\n", message.text.c_str());
  if (!message.detail.empty()) std::fprintf(stderr, "%s\n", message.detail.c_str());
}

}  // namespace quillon
