#include "link/file_lock.h"

#include <cerrno>
#include <cstring>

#include "link/file_names.h"
#include "link/new_file.h"
#include "link/printable_text.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdint>
#include <cwctype>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillon {
namespace {

#if defined(_WIN32)

// The mutex's name: the file's full path in lower case (Windows' file
// names ignore case), hashed (FNV-1a, 64 bits) to fit a name.
std::wstring MutexName(const std::string& path) {
  const std::wstring wide = WidePath(path);
  std::wstring full(::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), static_cast<::DWORD>(full.size()), full.data(), nullptr));
  if (full.empty()) full = wide;
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : full) hash = (hash ^ static_cast<std::uint16_t>(std::towlower(c))) * 1099511628211ull;
  std::wstring name = L"Local\\Quillon-file-lock-";
  for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(hash >> shift) & 0xF];
  return name;
}

#else

// Tries before giving up on a file that is replaced again and again.
constexpr int kLockAttempts = 20;

std::string Reason(const std::string& path, int code) {
  if (code == ENOENT) {
    return "cannot write " + QuotedText(path) + ": the folder " + QuotedText(FolderForMessage(path)) + " does not exist";
  }
  return "cannot lock " + QuotedText(path) + ": " + std::strerror(code);
}

#endif

}  // namespace

#if defined(_WIN32)

// A named mutex stands for the file: a lock on the file itself would keep
// the state from being replaced while it is held (Windows renames over a
// file only when no program has it open). A holder that dies leaves it
// abandoned, and the next one takes it.
FileLock::Taken FileLock::Take(const std::string& path, std::unique_ptr<FileLock>& lock, std::string& error) {
  lock.reset();
  if (IsWindowsDeviceName(path)) return Taken::Held;
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, MutexName(path).c_str());
  if (mutex == nullptr) {
    error = "cannot lock " + QuotedText(path) + ": Windows error " + std::to_string(::GetLastError());
    return Taken::Failed;
  }
  const ::DWORD waited = ::WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return Taken::HeldElsewhere;
  }
  lock.reset(new FileLock(mutex));
  return Taken::Held;
}

FileLock::~FileLock() {
  ::ReleaseMutex(static_cast<HANDLE>(handle_));
  ::CloseHandle(static_cast<HANDLE>(handle_));
}

#else

FileLock::Taken FileLock::Take(const std::string& path, std::unique_ptr<FileLock>& lock, std::string& error) {
  lock.reset();
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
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
