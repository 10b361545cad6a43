#include "chip/kit.h"

#include <utility>

#include "chip/printable_text.h"

namespace quillon {

WaitCursor& Kit::NoCursor() {
  static NoWaitCursor none;  // stateless: shared by every kit
  return none;
}

Kit::Kit(std::unique_ptr<Driver> driver, Clock& clock, WaitCursor& cursor) : Kit(*driver, clock, cursor) {
  owned_ = std::move(driver);
}

Kit::Kit(Driver& driver, Clock& clock, WaitCursor& cursor)
    : driver_(&driver), clock_(clock), pins_(binding_, clock), frames_(pins_), chip_(pins_, frames_, cursor) {}

Outcome<> Kit::Bind() {
  Outcome<> outcome;
  if (!binding_.LoadD2xx(*driver_, outcome.notices)) outcome.result = Result::NotBound;
  return outcome;
}

Outcome<FT_STATUS> Kit::OpenDevice(const KitSelector& selector) {
  selector_ = selector;
  Outcome<FT_STATUS> outcome;
  outcome.value = selector.BySerial() ? binding_.D2xxOpenBySerial(selector.serial, outcome.notices)
                                      : binding_.D2xxOpen(selector.index, outcome.notices);
  opened_ = outcome.value == FT_OK;
  if (outcome.value != FT_OK) {
    outcome.result = Result::NotOpened;
    outcome.notices.Add(Message{kOpenFailedMessage, DescribeOpenFailure(outcome.value)});
  }
  return outcome;
}

std::string Kit::DescribeOpenFailure(FT_STATUS status) {
  // The first kit missing is the driver's to explain (no board, no library).
  const bool chosen = selector_.BySerial() || selector_.index != 0;
  if (status != FT_DEVICE_NOT_FOUND || !chosen) return binding_.DescribeOpenFailure(status);
  const KitList list = driver_->ListKits();
  // Serial numbers come from the kits' USB strings and the command line:
  // shown with their control characters escaped.
  std::string text = selector_.BySerial()
                         ? "No kit with the serial number " + PrintableText(selector_.serial) + " is attached."
                         : "There is no kit with the index " + std::to_string(selector_.index) + ".";
  if (!list.available) return text + "\n(" + PrintableText(list.error) + ")";
  text += "\nThe kits attached: " + PrintableText(list.Serials());
  if (!list.kits.empty()) {
    text += " (index 0 to " + std::to_string(list.kits.size() - 1) + ")";
  }
  return text + ".";
}

Outcome<> Kit::StartLink() {
  started_ = true;
  pins_.LinkStart();
  return Conclude(Result::Done, std::monostate{}, pins_.TakeReport());
}

Outcome<> Kit::Open(const KitSelector& selector) {
  Outcome<> outcome = Bind();
  if (!outcome.Succeeded()) return outcome;
  outcome.Absorb(OpenDevice(selector));
  if (!outcome.Succeeded()) return outcome;
  outcome.Absorb(StartLink());
  return outcome;
}

Outcome<> Kit::Close() {
  if (started_ && !closed_) {
    closed_ = true;
    pins_.LinkShutdown();
  }
  driver_->Finish();
  return Conclude(Result::Done, std::monostate{}, pins_.TakeReport());
}

Outcome<FT_STATUS> Kit::ReleaseDevice() {
  Outcome<FT_STATUS> outcome;
  if (!opened_ || released_) return outcome;
  released_ = true;
  outcome.value = binding_.D2xxClose(outcome.notices);
  if (outcome.value != FT_OK) {
    outcome.result = Result::BusRefused;
    outcome.refusedCalls = 1;
  }
  return outcome;
}

}  // namespace quillon
