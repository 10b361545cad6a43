#pragma once
// A driver around another that counts the calls reaching the board (writes,
// reads, bit-mode settings, pin reads, purges), for -v: how many bus calls
// each chip operation took. One kit's thread uses it.

#include "link/driver.h"

namespace quillon::cli {

class CountingDriver final : public Driver {
 public:
  explicit CountingDriver(Driver& inner) : inner_(inner) {}

  std::string_view Name() const override { return inner_.Name(); }
  LoadOutcome Load() override;
  DriverError LastError() const override { return inner_.LastError(); }
  std::string DescribeOpenFailure(FT_STATUS status) const override { return inner_.DescribeOpenFailure(status); }
  KitList ListKits() override { return inner_.ListKits(); }
  void Finish() override { inner_.Finish(); }

  long Calls() const { return calls_; }

 private:
  Driver& inner_;
  long calls_ = 0;
};

}  // namespace quillon::cli
