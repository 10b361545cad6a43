#include "python/step_failure.h"

#include <utility>

namespace quillon::python {
namespace {

Failure KindOf(StepFailureKind kind) {
  switch (kind) {
    case StepFailureKind::None: return Failure::None;
    case StepFailureKind::LinkLost: return Failure::LinkLost;
    case StepFailureKind::VerifyFailed:
    case StepFailureKind::Differs:
    case StepFailureKind::PartDiffers: return Failure::VerifyFailed;
    case StepFailureKind::NoTrimCapacitor: return Failure::NoTrimCapacitor;
    case StepFailureKind::SettingsFile: return Failure::BadSettings;
    case StepFailureKind::Refused:
    case StepFailureKind::NotSettled:
    case StepFailureKind::NotBound:
    case StepFailureKind::NotOpened:
    case StepFailureKind::PowerOff: break;
  }
  return Failure::Unreachable;
}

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

StepResult ResultOf(StepValues values) {
  StepResult result;
  result.failure = KindOf(values.failure.kind);
  result.error = std::move(values.failure.text);
  if (values.failure.kind == StepFailureKind::NotBound) {
    const std::string said = AllTexts(values.notices);
    if (!said.empty()) result.error = said + "\n" + result.error;
  }
  result.notices = std::move(values.notices);
  result.refusedCalls = values.refusedCalls;
  result.config = values.config;
  result.programmed = values.programmed;
  result.trim = values.trim;
  result.trimProgrammed = values.trimProgrammed;
  result.trimSkipped = values.trimSkipped;
  return result;
}

}  // namespace quillon::python
