#include "chip/small_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link/printable_text.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quillon {
namespace {

std::string LimitText(std::size_t limit) {
  if (limit % (1024 * 1024) == 0) return std::to_string(limit / (1024 * 1024)) + " MiB";
  return std::to_string(limit) + " bytes";
}

#if defined(_WIN32)
int OpenForReading(const std::string& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY); }
long ReadSome(int fd, char* buffer, std::size_t size) {
  return ::_read(fd, buffer, static_cast<unsigned>(size));
}
void CloseFile(int fd) { ::_close(fd); }
#else
int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); }
long ReadSome(int fd, char* buffer, std::size_t size) { return static_cast<long>(::read(fd, buffer, size)); }
void CloseFile(int fd) { ::close(fd); }
#endif

}  // namespace

SmallFile ReadSmallFile(const std::string& path, std::size_t limit) {
  SmallFile file;
  const std::string shown = "\"" + Outside(path) + "\"";
  // A stop signal that interrupts the open or a read (a FIFO with no
  // writer) ends the reading as a failure; the caller sees the signal.
  const int fd = OpenForReading(path);
  if (fd < 0) {
    file.missing = errno == ENOENT;
    file.error = "cannot read " + shown + ": " + std::strerror(errno);
    return file;
  }
  std::string text;
  char buffer[16384];
  while (text.size() <= limit) {
    const std::size_t want = std::min(sizeof buffer, limit + 1 - text.size());
    const long got = ReadSome(fd, buffer, want);
    if (got < 0) {
      const int error = errno;
      CloseFile(fd);
      file.error = "cannot read " + shown + ": " + std::strerror(error);
      return file;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  CloseFile(fd);
  if (text.size() > limit) {
    file.error = shown + " is larger than " + LimitText(limit) + ", far more than such a file holds";
    return file;
  }
  file.text = std::move(text);
  return file;
}

}  // namespace quillon
