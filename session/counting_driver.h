#pragma once
// A driver around another that counts the calls reaching the board (writes,
// reads, bit-mode settings, pin reads, purges), for -v: how many bus calls
// each chip operation took. One kit's thread uses it.

#include "link/forwarding_driver.h"

namespace quillon {

class CountingDriver final : public ForwardingDriver {
 public:
  explicit CountingDriver(Driver& inner) : ForwardingDriver(inner) {}

  LoadOutcome Load() override;

  long Calls() const { return calls_; }

 private:
  long calls_ = 0;
};

}  // namespace quillon
