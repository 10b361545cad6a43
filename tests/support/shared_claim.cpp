#include "tests/support/shared_claim.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace quillon::test {
namespace {

constexpr int kBusy = -1;
constexpr int kNoFile = -2;  // the folder cannot take the file: nothing shared

// An exclusive lock on the file (its descriptor), kBusy when another holder
// has it, or kNoFile.
int Lock(const std::string& path) {
#if defined(_WIN32)
  (void)path;
  return kNoFile;
#else
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return kNoFile;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    ::close(fd);
    return error == EWOULDBLOCK ? kBusy : kNoFile;
  }
  return fd;
#endif
}

void Unlock(int fd) {
#if !defined(_WIN32)
  if (fd >= 0) ::close(fd);  // drops the lock
#else
  (void)fd;
#endif
}

}  // namespace

SharedClaim::SharedClaim(std::string folder, const std::string& name) {
  if (!folder.empty()) path_ = folder + "/" + name + ".claim";
}

bool SharedClaim::Take() {
  if (path_.empty() || fd_ >= 0) return true;
  const int fd = Lock(path_);
  if (fd == kBusy) return false;
  fd_ = fd;  // kNoFile: claimed, with nothing to share
  return true;
}

void SharedClaim::Release() {
  Unlock(fd_);
  fd_ = -1;
}

bool SharedClaim::ClaimedElsewhere() const {
  if (path_.empty()) return false;
  const int probe = Lock(path_);
  if (probe == kBusy) return fd_ < 0;  // held, and not by this claim
  Unlock(probe);
  return false;
}

}  // namespace quillon::test
