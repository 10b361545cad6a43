#include "python/step_failure.h"

#include "chip/chip_messages.h"

namespace quillon::python {
namespace {

// The chip layer's message for a window, as one line: "Device has no 'C'
// suffix for internal CAP."
std::string OneLine(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
    std::size_t end = at + 2;
    while (end < text.size() && text[end] == ' ') ++end;
    text.replace(at, end - at, " ");
  }
  return text;
}

// The messages an error's text says by itself.
bool SaidByTheError(const std::string& text) {
  return text == kWriteFailedMessage || text == kOpenFailedMessage || text == kPowerOffMessage ||
         text == kVerifyFailedMessage || text == kNoInternalCapMessage;
}

// The link failure as one line: the message and the driver's own account.
std::string DescribeLinkFailure(const LinkFailure& failure, std::string_view driverName) {
  std::string text = failure.message;
  if (!failure.driver.text.empty() || failure.driver.code != 0) {
    text += " (" + std::string(driverName) + ": " + failure.driver.text + ", error " +
            std::to_string(failure.driver.code) + ")";
  }
  return text;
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

std::string RefusedText(const Notices& notices) {
  std::string refused;
  for (const Notice& notice : notices) {
    if (!SaidByTheError(notice.message.text)) {
      refused = notice.message.text;
      break;
    }
  }
  return "the kit refused a bus call (" + refused + "); the chip could not be reached";
}

StepFailure FailureOf(Result result, const Notices& notices, const std::optional<LinkFailure>& failure, Kit& kit,
                      bool strict) {
  switch (result) {
    case Result::Done:
      return {};
    case Result::BusRefused:
      if (!strict) return {};
      return {Failure::Unreachable, RefusedText(notices)};
    case Result::LinkFailed: {
      const std::optional<LinkFailure>& why = failure ? failure : kit.Pins().Failure();
      return {Failure::LinkLost, why ? DescribeLinkFailure(*why, kit.GetDriver().Name()) : kWriteFailedMessage};
    }
    case Result::NotBound: {
      // The binding's own message says which library or entry point is missing.
      const std::string said = AllTexts(notices);
      const std::string line = "the " + std::string(kit.GetDriver().Name()) + " driver could not be loaded";
      return {Failure::Unreachable, said.empty() ? line : said + "\n" + line};
    }
    case Result::NotOpened:
      for (const Notice& notice : notices) {
        if (notice.message.text != kOpenFailedMessage) continue;
        const std::string& detail = notice.message.detail;
        return {Failure::Unreachable, detail.empty() ? notice.message.text : notice.message.text + "\n" + detail};
      }
      return {Failure::Unreachable, kOpenFailedMessage};
    case Result::PowerOff:  // the supply was switched on: only a failure gets here
      return {Failure::Unreachable, kPowerOffMessage};
    case Result::VerifyFailed:
      return {Failure::VerifyFailed, kVerifyFailedMessage};
    case Result::NoInternalCap:
      return {Failure::NoTrimCapacitor, OneLine(kNoInternalCapMessage)};
  }
  return {Failure::Unreachable, "unknown result"};
}

}  // namespace quillon::python
