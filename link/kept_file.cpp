#include "link/kept_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "link/printable_text.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace quillon {
namespace {

std::string Quoted(const std::string& path) { return "\"" + PrintableText(path) + "\""; }

std::size_t LastSeparator(const std::string& path) {
#if defined(_WIN32)
  return path.find_last_of("/\\");
#else
  return path.find_last_of('/');
#endif
}

// "dir/" of "dir/name" ("" for a bare name), and "name".
std::string FolderOf(const std::string& path) {
  const std::size_t at = LastSeparator(path);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}
std::string BaseName(const std::string& path) {
  const std::size_t at = LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

// What a message calls the folder of a path: "." for a bare name.
std::string FolderForMessage(const std::string& path) {
  std::string folder = FolderOf(path);
  if (folder.empty()) return ".";
  if (folder.size() > 1) folder.pop_back();
  return folder;
}

// The name of the new file beside target: the name cut short enough that
// the whole stays within the usual 255 bytes of a file name.
std::string NewNameBeside(const std::string& target, long pid, int attempt) {
  return FolderOf(target) + "." + BaseName(target).substr(0, 200) + "." + std::to_string(pid) + "-" +
         std::to_string(attempt) + ".new";
}

#if defined(_WIN32)

long ProcessId() { return static_cast<long>(::_getpid()); }
int OpenInPlace(const std::string& path) { return ::_open(path.c_str(), _O_WRONLY | _O_BINARY); }
int CreateExclusive(const std::string& name) {
  return ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long WriteSome(int fd, const char* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(size > 0x40000000 ? 0x40000000 : size));
}
int SyncFile(int fd) { return ::_commit(fd); }
int CloseFd(int fd) { return ::_close(fd); }
void RemoveFile(const std::string& name) { ::_unlink(name.c_str()); }
// errno has no code for most of what MoveFileEx says; EIO stands for them.
int ReplaceWith(const std::string& from, const std::string& to) {
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  const DWORD code = ::GetLastError();
  errno = code == ERROR_ACCESS_DENIED ? EACCES : code == ERROR_DISK_FULL ? ENOSPC : EIO;
  return -1;
}
void SyncFolderOf(const std::string&) {}

#else

long ProcessId() { return static_cast<long>(::getpid()); }
// A FIFO waits here for its reader; a stop signal interrupts the wait.
int OpenInPlace(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY); }
int CreateExclusive(const std::string& name) {
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
}
long WriteSome(int fd, const char* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); }
int SyncFile(int fd) { return ::fsync(fd); }
int CloseFd(int fd) { return ::close(fd); }
void RemoveFile(const std::string& name) { ::unlink(name.c_str()); }
int ReplaceWith(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()); }
// The rename itself reaches the disk with its folder; a file system that
// cannot sync a folder has nothing more to do.
void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path).empty() ? std::string(".") : FolderOf(path);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Follows a chain of symbolic links to the path it ends at, which need not
// exist (a dangling link). False and errno set on failure.
bool FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (::lstat(target.c_str(), &link) != 0) return errno == ENOENT;
    if (!S_ISLNK(link.st_mode)) return true;
    char text[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), text, sizeof text - 1);
    if (length < 0) return false;
    std::string next(text, static_cast<std::size_t>(length));
    target = next.front() == '/' ? next : FolderOf(target) + next;
  }
  errno = ELOOP;
  return false;
}

#endif

}  // namespace

std::unique_ptr<KeptFile> KeptFile::Create(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "no file name given";
    return nullptr;
  }
  auto fail = [&](int code) -> std::unique_ptr<KeptFile> {
    error = "cannot write " + Quoted(path) + ": " + std::strerror(code);
    return nullptr;
  };
  std::string target = path;
#if defined(_WIN32)
  struct _stat64 earlier {};
  const bool exists = ::_stat64(path.c_str(), &earlier) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  const bool regular = exists && (earlier.st_mode & _S_IFMT) == _S_IFREG;
  const bool folder = exists && (earlier.st_mode & _S_IFMT) == _S_IFDIR;
#else
  struct stat earlier {};
  const bool exists = ::stat(path.c_str(), &earlier) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  const bool regular = exists && S_ISREG(earlier.st_mode);
  const bool folder = exists && S_ISDIR(earlier.st_mode);
  if (regular) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  } else if (!exists && !FollowLinks(path, target)) {
    return fail(errno);
  }
#endif
  if (folder) {
    error = "cannot write " + Quoted(path) + ": it is a folder";
    return nullptr;
  }
  if (exists && !regular) {
    const int fd = OpenInPlace(path);
    if (fd < 0) return fail(errno);
    return std::unique_ptr<KeptFile>(new KeptFile(fd, path, path, std::string()));
  }
  std::string name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = NewNameBeside(target, ProcessId(), attempt);
    const int fd = CreateExclusive(name);
    if (fd >= 0) {
#if !defined(_WIN32)
      // The new file takes over the earlier one's permissions.
      if (exists) ::fchmod(fd, earlier.st_mode & 07777);
#endif
      return std::unique_ptr<KeptFile>(new KeptFile(fd, path, target, name));
    }
    if (errno == ENOENT) {
      error = "cannot write " + Quoted(path) + ": the folder " + Quoted(FolderForMessage(target)) +
              " does not exist";
      return nullptr;
    }
    if (errno != EEXIST) return fail(errno);
  }
  return fail(EEXIST);
}

KeptFile::KeptFile(int fd, std::string path, std::string target, std::string newPath)
    : fd_(fd), path_(std::move(path)), target_(std::move(target)), newPath_(std::move(newPath)) {}

KeptFile::~KeptFile() {
  CloseFile();
  if (!committed_ && !newPath_.empty() && !leaveBehind_) RemoveFile(newPath_);
}

void KeptFile::CloseFile() {
  if (fd_ >= 0) CloseFd(fd_);
  fd_ = -1;
}

bool KeptFile::Fail(int error) {
  if (error_.empty()) {
    error_ = "cannot write " + Quoted(path_) + ": " + std::strerror(error);
    if (!newPath_.empty()) error_ += " (" + Quoted(path_) + " is left as it was)";
  }
  CloseFile();
  return false;
}

bool KeptFile::Write(std::string_view text) {
  if (!error_.empty() || committed_ || fd_ < 0) return false;
  while (!text.empty()) {
    // An interrupted write (a stop signal on a FIFO) fails: the run stops.
    const long written = WriteSome(fd_, text.data(), text.size());
    if (written < 0) return Fail(errno);
    if (written == 0) return Fail(EIO);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool KeptFile::Commit() {
  if (!error_.empty() || committed_ || fd_ < 0) return committed_;
  if (newPath_.empty()) {
    const int fd = fd_;
    fd_ = -1;
    if (CloseFd(fd) != 0) return Fail(errno);
    committed_ = true;
    return true;
  }
  if (SyncFile(fd_) != 0) return Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (CloseFd(fd) != 0) return Fail(errno);
  if (ReplaceWith(newPath_, target_) != 0) return Fail(errno);
  committed_ = true;
  SyncFolderOf(target_);
  return true;
}

bool WriteKeptFile(const std::string& path, std::string_view text, std::string& error) {
  std::unique_ptr<KeptFile> file = KeptFile::Create(path, error);
  if (!file) return false;
  if (file->Write(text) && file->Commit()) return true;
  error = file->Error();
  return false;
}

}  // namespace quillon
