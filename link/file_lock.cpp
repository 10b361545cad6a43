#include "link/file_lock.h"

#include <cerrno>
#include <cstring>

#include "link/file_names.h"
#include "link/printable_text.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillon {
namespace {

// Tries before giving up on a file that is replaced again and again.
constexpr int kAttempts = 20;

std::string Quoted(const std::string& path) { return "\"" + PrintableText(path) + "\""; }

std::string Reason(const std::string& path, int code) {
  if (code == ENOENT) {
    return "cannot write " + Quoted(path) + ": the folder " + Quoted(FolderForMessage(path)) + " does not exist";
  }
  return "cannot lock " + Quoted(path) + ": " + std::strerror(code);
}

#if defined(_WIN32)

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

int ErrnoOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

constexpr DWORD kAllSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool SameFile(HANDLE open, const std::wstring& path) {
  const HANDLE named = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kAllSharing, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const bool same = ::GetFileInformationByHandle(open, &a) && ::GetFileInformationByHandle(named, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  ::CloseHandle(named);
  return same;
}

#endif

}  // namespace

#if defined(_WIN32)

FileLock::Taken FileLock::Take(const std::string& path, std::unique_ptr<FileLock>& lock, std::string& error) {
  lock.reset();
  if (IsWindowsDeviceName(path)) return Taken::Held;
  const std::wstring wide = Wide(path);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kAllSharing, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
      handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kAllSharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) {
      error = Reason(path, ErrnoOf(::GetLastError()));
      return Taken::Failed;
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
      ::CloseHandle(handle);
      return Taken::Held;
    }
    OVERLAPPED far{};
    far.Offset = 0xFFFFFFFEu;
    far.OffsetHigh = 0x7FFFFFFFu;
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far)) {
      const DWORD code = ::GetLastError();
      ::CloseHandle(handle);
      if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return Taken::HeldElsewhere;
      error = Reason(path, ErrnoOf(code));
      return Taken::Failed;
    }
    if (!SameFile(handle, wide)) {
      ::CloseHandle(handle);
      continue;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
    if (fd < 0) {
      ::CloseHandle(handle);
      error = Reason(path, EMFILE);
      return Taken::Failed;
    }
    lock.reset(new FileLock(fd));
    return Taken::Held;
  }
  error = Reason(path, EAGAIN);
  return Taken::Failed;
}

FileLock::~FileLock() { ::_close(fd_); }

#else

FileLock::Taken FileLock::Take(const std::string& path, std::unique_ptr<FileLock>& lock, std::string& error) {
  lock.reset();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    // A file the user may only read is still locked (flock needs no write access).
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      error = Reason(path, errno);
      return Taken::Failed;
    }
    struct stat open {};
    if (::fstat(fd, &open) != 0 || !S_ISREG(open.st_mode)) {
      ::close(fd);
      return Taken::Held;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      ::close(fd);
      if (code == EWOULDBLOCK) return Taken::HeldElsewhere;
      error = Reason(path, code);
      return Taken::Failed;
    }
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || named.st_dev != open.st_dev || named.st_ino != open.st_ino) {
      ::close(fd);
      continue;
    }
    lock.reset(new FileLock(fd));
    return Taken::Held;
  }
  error = Reason(path, EAGAIN);
  return Taken::Failed;
}

FileLock::~FileLock() { ::close(fd_); }

#endif

}  // namespace quillon
