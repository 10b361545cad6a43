#include "cli/standard_output.h"

#include <cerrno>
#include <cstring>

#include "link/printable_text.h"

namespace quillon::cli {

bool StandardOutput::Put(const std::string& text) {
  if (Failed()) return false;
  errno = 0;
  if (std::fputs(ShownText(text).c_str(), out_) < 0 || std::fflush(out_) != 0) {
    Note(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

void StandardOutput::Note(int error) {
  int none = 0;
  error_.compare_exchange_strong(none, error != 0 ? error : EIO);
}

std::string StandardOutput::Describe() const {
  return std::string("standard output: ") + std::strerror(Error() != 0 ? Error() : EIO);
}

}  // namespace quillon::cli
