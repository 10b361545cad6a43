#include "link/new_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "link/file_names.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillon {
namespace {

// New names tried before giving up: each process numbers its own.
constexpr int kAttempts = 100;

void SortByPath(std::vector<Leftover>& found) {
  std::sort(found.begin(), found.end(), [](const Leftover& a, const Leftover& b) { return a.path < b.path; });
}

}  // namespace

int WriteWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    // An interrupted write (a stop signal on a FIFO) fails: the run stops.
#if defined(_WIN32)
    const unsigned size = static_cast<unsigned>(std::min<std::size_t>(text.size(), 0x40000000));
    const long written = ::_write(fd, text.data(), size);
#else
    const long written = static_cast<long>(::write(fd, text.data(), text.size()));
#endif
    if (written < 0) return errno;
    if (written == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

#if defined(_WIN32)

std::wstring WidePath(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

namespace {

std::string Narrow(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  narrow.pop_back();
  return narrow;
}

int ErrnoOf(::DWORD code) {
  switch (code) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return EINVAL;
    default:
      return EIO;
  }
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool DeleteByHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone) != 0;
}

std::wstring FullPath(const std::wstring& path) {
  const ::DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const ::DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(length < size ? length : 0);
  return full.empty() ? path : full;
}

// Renamed through the writer's own handle, which keeps the file locked;
// FileRenameInfoEx with POSIX semantics also replaces a file that another
// program has open (Windows 10 and later), FileRenameInfo one that is closed.
bool RenameHandle(HANDLE handle, const std::wstring& to, bool replace, bool posix) {
  constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  constexpr ::DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;
  const std::size_t size = sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(size, 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  if (posix) {
    // Flags share their place with ReplaceIfExists (a union in newer headers).
    const ::DWORD flags = kPosixSemantics | (replace ? kReplaceIfExists : 0);
    std::memcpy(buffer.data(), &flags, sizeof flags);
  } else {
    info->ReplaceIfExists = replace ? TRUE : FALSE;
  }
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<::DWORD>(to.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, to.data(), to.size() * sizeof(wchar_t));
  return ::SetFileInformationByHandle(handle, posix ? kFileRenameInfoEx : FileRenameInfo, info,
                                      static_cast<::DWORD>(size)) != 0;
}

bool NotSupported(::DWORD code) {
  return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION ||
         code == ERROR_CALL_NOT_IMPLEMENTED;
}

int Rename(NewFile& file, const std::string& to, bool replace) {
  const std::wstring target = FullPath(WidePath(to));
  const HANDLE handle = HandleOf(file.fd);
  if (RenameHandle(handle, target, replace, true) || RenameHandle(handle, target, replace, false)) {
    file.path = to;
    return 0;
  }
  ::DWORD code = ::GetLastError();
  if (NotSupported(code)) {
    // A file system that renames closed files only.
    CloseFile(file.fd);
    const ::DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (::MoveFileExW(WidePath(file.path).c_str(), target.c_str(), flags)) {
      file.path = to;
      return 0;
    }
    code = ::GetLastError();
  }
  return ErrnoOf(code);
}

}  // namespace

long ProcessId() { return static_cast<long>(::_getpid()); }

int CreateNewFile(const std::string& folder, const std::string& family, int, NewFile& made) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = folder + NewFileName(family, ProcessId(), attempt);
    // Shared with no one: while it is open no other program opens or deletes it.
    const HANDLE handle = ::CreateFileW(WidePath(name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const ::DWORD code = ::GetLastError();
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
      return ErrnoOf(code);
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      DeleteByHandle(handle);
      ::CloseHandle(handle);
      return EMFILE;
    }
    made = NewFile{name, fd};
    return 0;
  }
  return EEXIST;
}

std::vector<Leftover> LeftoversOf(const std::string& folder, const std::string& family, bool remove) {
  std::vector<Leftover> found;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW(WidePath(folder + "." + family + ".*.new").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::string name = Narrow(entry.cFileName);
    if (!IsNewFileOf(name, family)) continue;
    const std::string path = folder + name;
    // Refused while its writer holds it open.
    const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;
    LARGE_INTEGER size{};
    ::GetFileSizeEx(handle, &size);
    if (remove || size.QuadPart == 0) {
      DeleteByHandle(handle);
    } else {
      found.push_back({path, static_cast<long long>(size.QuadPart)});
    }
    ::CloseHandle(handle);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  SortByPath(found);
  return found;
}

int SyncFile(int fd) { return ::_commit(fd) == 0 ? 0 : errno; }
int CutFileBack(int fd, long long size) { return ::_chsize_s(fd, size); }

int CloseFile(int& fd) {
  if (fd < 0) return 0;
  const int result = ::_close(fd);
  fd = -1;
  return result == 0 ? 0 : errno;
}

int RenameOver(NewFile& file, const std::string& to) { return Rename(file, to, true); }
int RenameIfFree(NewFile& file, const std::string& to) { return Rename(file, to, false); }

void RemoveNewFile(NewFile& file) {
  if (file.fd >= 0) {
    DeleteByHandle(HandleOf(file.fd));
    CloseFile(file.fd);
  } else {
    ::DeleteFileW(WidePath(file.path).c_str());
  }
}

void SyncFolderOf(const std::string&) {}

int OpenInPlace(const std::string& path, int& fd) {
  fd = ::_open(path.c_str(), _O_WRONLY | _O_BINARY);
  return fd < 0 ? errno : 0;
}

int OpenToAppend(const std::string& path, int& fd) {
  // Others may read it as it grows (a reader that does not share deletion
  // is refused by a handle that may delete), but not write or remove it.
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ErrnoOf(::GetLastError());
  fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return EMFILE;
  }
  ::_lseeki64(fd, 0, SEEK_END);
  return 0;
}

int ShareForReading(NewFile& file) {
  // The handle that made and renamed it shares nothing; one without the
  // right to delete lets readers in.
  if (const int code = CloseFile(file.fd); code != 0) return code;
  return OpenToAppend(file.path, file.fd);
}

long WindowsFullPathLength(const std::string& path) {
  return static_cast<long>(FullPath(WidePath(path)).size());
}

#else

namespace {

// The lock over the whole file: the writer's is exclusive; a clean-up
// tries a shared one, which a read-only open allows, and which the
// writer's refuses. Open file description locks, so that they hold between
// two opens within one process too (the kits of a batch).
bool Lock(int fd, short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
#if defined(F_OFD_SETLK)
  return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
#else
  return ::fcntl(fd, F_SETLK, &whole) == 0;
#endif
}

// Whether name still names the open file: a clean-up may have taken it
// between the create and the lock.
bool StillNamed(int fd, const std::string& name) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::lstat(name.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

}  // namespace

long ProcessId() { return static_cast<long>(::getpid()); }

int CreateNewFile(const std::string& folder, const std::string& family, int mode, NewFile& made) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = folder + NewFileName(family, ProcessId(), attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    // A clean-up that took it before the lock removes it: the next name.
    // (A file system with no locks leaves it unlocked, and no clean-up
    // can take it either.)
    const bool locked = Lock(fd, F_WRLCK);
    if ((!locked && (errno == EAGAIN || errno == EACCES)) || !StillNamed(fd, name)) {
      ::close(fd);
      continue;
    }
    if (mode >= 0) ::fchmod(fd, static_cast<mode_t>(mode));
    made = NewFile{name, fd};
    return 0;
  }
  return EEXIST;
}

std::vector<Leftover> LeftoversOf(const std::string& folder, const std::string& family, bool remove) {
  std::vector<Leftover> found;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsNewFileOf(entry->d_name, family)) continue;
    const std::string path = folder + entry->d_name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat file {};
    if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && Lock(fd, F_RDLCK) && StillNamed(fd, path)) {
      if (remove || file.st_size == 0) {
        ::unlink(path.c_str());
      } else {
        found.push_back({path, static_cast<long long>(file.st_size)});
      }
    }
    ::close(fd);
  }
  ::closedir(dir);
  SortByPath(found);
  return found;
}

int SyncFile(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }
int CutFileBack(int fd, long long size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno; }

int CloseFile(int& fd) {
  if (fd < 0) return 0;
  const int result = ::close(fd);
  fd = -1;
  return result == 0 ? 0 : errno;
}

int RenameOver(NewFile& file, const std::string& to) {
  if (std::rename(file.path.c_str(), to.c_str()) != 0) return errno;
  file.path = to;
  return 0;
}

int RenameIfFree(NewFile& file, const std::string& to) {
  const char* from = file.path.c_str();
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    file.path = to;
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // A file system without that rename: a hard link takes a free name only.
  if (::link(from, to.c_str()) == 0) {
    ::unlink(from);
    file.path = to;
    return 0;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
  // Nor links (FAT): the name is claimed by an exclusive create, then replaced.
  const int claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (claim < 0) return errno;
  ::close(claim);
  if (std::rename(from, to.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  file.path = to;
  return 0;
}

void RemoveNewFile(NewFile& file) {
  ::unlink(file.path.c_str());
  CloseFile(file.fd);
}

void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path).empty() ? std::string(".") : FolderOf(path);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int OpenInPlace(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  return fd < 0 ? errno : 0;
}

int OpenToAppend(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  return fd < 0 ? errno : 0;
}

int ShareForReading(NewFile&) { return 0; }

long WindowsFullPathLength(const std::string&) { return -1; }

#endif

}  // namespace quillon
