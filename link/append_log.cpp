#include "link/append_log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "link/new_file.h"
#include "link/printable_text.h"

namespace quillon {

std::string LogTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const long millis =
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char date[32], zone[8];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::strftime(zone, sizeof zone, "%z", &local);
  char text[64];
  std::snprintf(text, sizeof text, "%s.%03ld%s", date, millis, zone);
  return text;
}

#if defined(_WIN32)

// Append access only (no write access): every write goes to the end, as
// one, whatever other programs append meanwhile. Read access to see the end.
std::unique_ptr<AppendLog> AppendLog::Open(const std::string& path, std::string& error) {
  const int size = ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), size);
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  const int fd = handle == INVALID_HANDLE_VALUE ? -1
                                                : ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    const ::DWORD code = ::GetLastError();
    const int number = code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND ? ENOENT
                       : code == ERROR_ACCESS_DENIED                                  ? EACCES
                                                                                      : EIO;
    error = "cannot append to " + QuotedText(path) + ": " + std::strerror(number);
    return nullptr;
  }
  return std::unique_ptr<AppendLog>(new AppendLog(fd, path));
}

AppendLog::~AppendLog() { ::_close(fd_); }

bool AppendLog::EndsMidLine() const {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size) || size.QuadPart == 0) return false;
  OVERLAPPED last{};
  last.Offset = static_cast<::DWORD>((size.QuadPart - 1) & 0xFFFFFFFF);
  last.OffsetHigh = static_cast<::DWORD>((size.QuadPart - 1) >> 32);
  char c = '\n';
  ::DWORD read = 0;
  return ::ReadFile(handle, &c, 1, &read, &last) && read == 1 && c != '\n';
}

bool AppendLog::IsEmpty() const {
  LARGE_INTEGER size{};
  return !::GetFileSizeEx(reinterpret_cast<HANDLE>(::_get_osfhandle(fd_)), &size) || size.QuadPart == 0;
}

namespace {
long WriteOnce(int fd, const std::string& text) {
  return ::_write(fd, text.data(), static_cast<unsigned>(text.size()));
}
}  // namespace

#else

std::unique_ptr<AppendLog> AppendLog::Open(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  // A log that may be appended to but not read: no look at its end.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    error = "cannot append to " + QuotedText(path) + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<AppendLog>(new AppendLog(fd, path));
}

AppendLog::~AppendLog() { ::close(fd_); }

bool AppendLog::EndsMidLine() const {
  struct stat file {};
  if (::fstat(fd_, &file) != 0 || !S_ISREG(file.st_mode) || file.st_size == 0) return false;
  char c = '\n';
  return ::pread(fd_, &c, 1, file.st_size - 1) == 1 && c != '\n';
}

// A FIFO or a device holds nothing yet.
bool AppendLog::IsEmpty() const {
  struct stat file {};
  return ::fstat(fd_, &file) != 0 || !S_ISREG(file.st_mode) || file.st_size == 0;
}

namespace {
long WriteOnce(int fd, const std::string& text) { return static_cast<long>(::write(fd, text.data(), text.size())); }
}  // namespace

#endif

AppendLog::AppendLog(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  wasEmpty_ = IsEmpty();
}

bool AppendLog::Line(const std::string& text) {
  const std::string prefix = LogTime() + " quillonctl[" + std::to_string(ProcessId()) + "] ";
  const std::string shown = ShownText(text);
  std::string lines;
  std::size_t start = 0;
  while (start <= shown.size()) {
    const std::size_t end = shown.find('\n', start);
    lines += prefix + shown.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return Append(lines);
}

bool AppendLog::Append(std::string lines) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (!error_.empty()) return false;
  // A line that a full disk cut short (this call's or another's) is left
  // as it is; this one starts on a line of its own.
  if (EndsMidLine()) lines.insert(0, "\n");
  // One write of whole lines: appended in one piece.
  errno = 0;
  const long written = WriteOnce(fd_, lines);
  if (written < 0) {
    error_ = "cannot write " + QuotedText(path_) + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  if (written != static_cast<long>(lines.size())) {
    // Never completed by a second write, which another call's line may precede.
    error_ = "cannot write " + QuotedText(path_) + ": the disk took only " + std::to_string(written) + " of the " +
             std::to_string(lines.size()) + " bytes of a line (full?)";
    return false;
  }
  return true;
}

}  // namespace quillon
