#pragma once
// A file locked as a live writer locks its new file (an open file
// description lock over the whole file), for tests that stand in for a
// process still at work. Unlocked when the object goes. POSIX only.

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace quillon::test {

class HeldLock {
 public:
  explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  bool Held() const { return held_; }

  // Whether the file is there and another process (or another open of
  // the file) holds a lock on it.
  static bool LockedElsewhere(const std::string& path) {
    const HeldLock probe(path);
    return probe.fd_ >= 0 && !probe.Held();
  }

 private:
  int fd_;
  bool held_ = false;
};

}  // namespace quillon::test
