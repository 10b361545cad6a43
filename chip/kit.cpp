#include "chip/kit.h"

#include <utility>

namespace quillon {

WaitCursor& Kit::NoCursor() {
  static NoWaitCursor none;  // stateless: shared by every kit
  return none;
}

Kit::Kit(std::unique_ptr<Driver> driver, const Reporter& reporter, Clock& clock, WaitCursor& cursor)
    : Kit(*driver, reporter, clock, cursor) {
  owned_ = std::move(driver);
}

Kit::Kit(Driver& driver, const Reporter& reporter, Clock& clock, WaitCursor& cursor)
    : driver_(&driver),
      clock_(clock),
      d2xx_(reporter),
      pins_(d2xx_, reporter, clock),
      frames_(pins_),
      chip_(pins_, frames_, cursor) {}

bool Kit::Bind() { return d2xx_.LoadD2xx(*driver_) == 0; }

FT_STATUS Kit::OpenDevice(const KitSelector& selector) {
  selector_ = selector;
  return selector.BySerial() ? d2xx_.D2xxOpenBySerial(selector.serial) : d2xx_.D2xxOpen(selector.index);
}

std::string Kit::DescribeOpenFailure(FT_STATUS status) {
  // The first kit missing is the driver's to explain (no board, no library).
  const bool chosen = selector_.BySerial() || selector_.index != 0;
  if (status != FT_DEVICE_NOT_FOUND || !chosen) return d2xx_.DescribeOpenFailure(status);
  const KitList list = driver_->ListKits();
  std::string text = selector_.BySerial() ? "No kit with the serial number " + selector_.serial + " is attached."
                                          : "There is no kit with the index " + std::to_string(selector_.index) + ".";
  if (!list.available) return text + "\n(" + list.error + ")";
  text += "\nThe kits attached: " + list.Serials();
  if (!list.kits.empty()) {
    text += " (index 0 to " + std::to_string(list.kits.size() - 1) + ")";
  }
  return text + ".";
}

bool Kit::StartLink() {
  started_ = true;
  return pins_.LinkStart() == 0;
}

KitOpen Kit::Open(const KitSelector& selector) {
  KitOpen result;
  if (!Bind()) {
    result.stage = KitOpen::Stage::NotBound;
    return result;
  }
  result.status = OpenDevice(selector);
  if (result.status != FT_OK) {
    result.stage = KitOpen::Stage::NotOpened;
    result.detail = DescribeOpenFailure(result.status);
    return result;
  }
  if (!StartLink()) result.stage = KitOpen::Stage::LinkFailed;
  return result;
}

void Kit::Close() {
  if (started_ && !closed_) {
    closed_ = true;
    pins_.LinkShutdown();
  }
  driver_->Finish();
}

}  // namespace quillon
