#pragma once
// One process at a time on a file, for as long as it holds the lock: a
// whole session on a simulated kit's state file, so that a second session
// finds the kit in use, as a real kit that another program has open.
//
// On POSIX an exclusive flock() on the file, made empty when there is none.
// The file may be replaced (by the session that holds it, writing its
// state back) between the open and the lock: the lock is then taken again
// on the file the path names now, so that two sessions never hold it at
// once. On Windows a named mutex for the file's full path, as a program
// that holds a file open keeps it from being replaced there.

#include <memory>
#include <string>

namespace quillon {

class FileLock {
 public:
  enum class Taken {
    Held,           // the lock is ours (or the path is no regular file: nothing to hold)
    HeldElsewhere,  // another process holds it
    Failed,         // the file could not be opened or locked: error says why
  };

  // Locks the file at path; lock is null for a path that is not a regular
  // file (a FIFO, /dev/null, NUL).
  static Taken Take(const std::string& path, std::unique_ptr<FileLock>& lock, std::string& error);

  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
#if defined(_WIN32)
  explicit FileLock(void* mutex) : handle_(mutex) {}
  void* handle_;
#else
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
#endif
};

}  // namespace quillon
