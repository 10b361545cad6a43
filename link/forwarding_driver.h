#pragma once
// The base of every driver that wraps another (the trace, the fault
// injector, quillonctl's call counter, the test wrappers): each member of
// the driver interface goes to the wrapped driver unless the wrapper
// overrides it. A member added to Driver is forwarded here, once, so no
// wrapper can forget it (scripts/ci/drivers.sh checks this file names
// every member).

#include <memory>
#include <string>
#include <string_view>

#include "link/driver.h"

namespace quillon {

class ForwardingDriver : public Driver {
 public:
  std::string_view Name() const override { return inner_.Name(); }
  LoadOutcome Load() override { return inner_.Load(); }
  DriverError LastError() const override { return inner_.LastError(); }
  std::string DescribeOpenFailure(FT_STATUS status) const override { return inner_.DescribeOpenFailure(status); }
  KitList ListKits() override { return inner_.ListKits(); }
  void Finish() override { inner_.Finish(); }

  ForwardingDriver(const ForwardingDriver&) = delete;
  ForwardingDriver& operator=(const ForwardingDriver&) = delete;

 protected:
  // The wrapped driver must outlive the wrapper.
  explicit ForwardingDriver(Driver& inner) : inner_(inner) {}
  // The wrapper owns the driver it wraps.
  explicit ForwardingDriver(std::unique_ptr<Driver> inner) : owned_(std::move(inner)), inner_(*owned_) {}

  Driver& Inner() const { return inner_; }

 private:
  std::unique_ptr<Driver> owned_;
  Driver& inner_;
};

}  // namespace quillon
