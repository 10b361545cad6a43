#pragma once
// A device claimed by one process at a time, as a real kit is: for the test
// doubles of the USB bus (tests/usb_emu) and of the D2XX library
// (tests/fake_d2xx), which other processes share through a folder a
// variable names. Claiming takes an exclusive lock on a file named by the
// device in that folder, so a device one process has claimed is busy for
// every other (and for another claim of the same process) until the claim
// is released or the process ends (the kernel drops the lock then). With
// no folder, or on Windows, every claim succeeds.

#include <string>

namespace quillon::test {

class SharedClaim {
 public:
  // folder empty: nothing shared. name: the device's, unique on the bus.
  SharedClaim(std::string folder, const std::string& name);
  ~SharedClaim() { Release(); }
  SharedClaim(const SharedClaim&) = delete;
  SharedClaim& operator=(const SharedClaim&) = delete;

  // False when another holder has the device claimed.
  bool Take();
  void Release();

  // Whether a holder other than this claim has the device claimed now.
  bool ClaimedElsewhere() const;

 private:
  std::string path_;  // empty: nothing shared
  int fd_ = -1;
};

}  // namespace quillon::test
