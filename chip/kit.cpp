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

FT_STATUS Kit::OpenDevice(const KitSelector& selector) { return d2xx_.D2xxOpen(selector.index); }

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
    result.detail = d2xx_.DescribeOpenFailure(result.status);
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
