#include "python/step_failure.h"

#include <utility>

namespace quillon::python {
namespace {

std::string AllTexts(const Notices& notices) {
  std::string text;
  for (const Notice& notice : notices) {
    if (!text.empty()) text += "\n";
    text += notice.message.text;
    if (!notice.message.detail.empty()) text += "\n" + notice.message.detail;
  }
  return text;
}

}  // namespace

StepResult WithLibraryMessages(StepResult result) {
  if (result.failure.kind == StepFailureKind::NotBound) {
    const std::string said = AllTexts(result.notices);
    if (!said.empty()) result.failure.text = said + "\n" + result.failure.text;
  }
  return result;
}

}  // namespace quillon::python
