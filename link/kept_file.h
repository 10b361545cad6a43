#pragma once
// A file a user keeps (settings, a report, a state), written so that what
// the path held is never lost: the new contents go to a new file beside it
// (same folder, a name of its own, ".NAME.PID-N.new"), flushed and synced
// to the disk, and only then does it take the path's place in one rename.
// Any failure on the way (a full disk, a file size limit, a stop) leaves
// what the path held untouched and says why, naming the file.
//
// A link keeps pointing where it did: the file it names is replaced (a
// dangling link's file is created). A path that is not a regular file (a
// FIFO, a device, /dev/null) holds nothing to lose and is written in place.

#include <memory>
#include <string>
#include <string_view>

namespace quillon {

class KeptFile {
 public:
  // Creates the new file (or opens the FIFO or device), so that a path that
  // cannot be written is known before anything else is done. Null and a
  // reason naming the path on failure.
  static std::unique_ptr<KeptFile> Create(const std::string& path, std::string& error);

  // Not committed: the new file goes (unless LeaveBehind() was called), the
  // path keeps what it held.
  ~KeptFile();
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  // Adds text to the new file (it reaches the operating system at once, so
  // a killed process leaves it in the new file). False once anything failed.
  bool Write(std::string_view text);

  // Syncs the new file and renames it over the path. False (and the path
  // untouched) on any failure, or after a failed Write.
  bool Commit();

  // A failed or abandoned file is not removed: it holds what was written
  // so far (a batch report's records), at NewPath().
  void LeaveBehind() { leaveBehind_ = true; }

  const std::string& Path() const { return path_; }
  // Where the new contents are until the commit; empty when written in place.
  const std::string& NewPath() const { return newPath_; }
  bool InPlace() const { return newPath_.empty(); }
  bool Committed() const { return committed_; }
  // The first failure: "cannot write "PATH": No space left on device".
  const std::string& Error() const { return error_; }

 private:
  KeptFile(int fd, std::string path, std::string target, std::string newPath);
  bool Fail(int error);
  void CloseFile();

  int fd_;
  std::string path_;     // as given
  std::string target_;   // what the rename replaces: the path, or the file a link names
  std::string newPath_;  // the new file beside it; empty: written in place
  std::string error_;
  bool committed_ = false;
  bool leaveBehind_ = false;
};

// Writes the whole text to the path as a kept file; false and the reason
// (naming the path) on failure, with the path untouched.
bool WriteKeptFile(const std::string& path, std::string_view text, std::string& error);

}  // namespace quillon
