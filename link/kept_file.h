#pragma once
// A file a user keeps (settings, a backup, a report, a state, a trace),
// written so that what the path held is never lost: the new contents go to
// a new file beside it (same folder, ".NAME.PID-N.new"), flushed and synced
// to the disk, and only then does it take the path's place in one rename.
// Any failure on the way (a full disk, a file size limit, a stop) leaves
// what the path held untouched and says why, naming the file.
//
// The path is checked when the kept file is made, before anything else is
// done (a new file beside it is made and removed at once); the new file
// itself is made by the first write, once there is something to write, so
// that a run killed before then leaves nothing. Its writer holds a lock on
// it (link/new_file.h), and the next writer of the same file removes the
// new files whose writers are gone; a report's are kept, as they hold the
// records of a batch that did not finish, and named instead.
//
// A link keeps pointing where it did: the file it names is replaced (a
// dangling link's file is created). A path that is not a regular file (a
// FIFO, a device, /dev/null; on Windows a device name such as NUL or
// LPT1.txt) holds nothing to lose and is opened at once and written in
// place. On Windows a path longer than the program may use (259
// characters: the manifest does not declare long paths) is refused.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/new_file.h"

namespace quillon {

struct FileFailure {
  int code = 0;        // the errno value; 0 for a fault found without the system
  std::string reason;  // what is wrong: "No space left on device", "it is a folder"
  std::string text;    // the whole: "cannot write "PATH": REASON"
};

class KeptFile {
 public:
  // What becomes of the new files that writers which are gone left beside
  // the path.
  enum class Leftovers {
    Remove,  // removed when the file is next written
    Keep,    // kept, and named by Earlier() (a report's records)
  };

  // Checks that the path can be written; null and why (naming the path) if
  // it cannot.
  static std::unique_ptr<KeptFile> Create(const std::string& path, FileFailure& failure,
                                          Leftovers leftovers = Leftovers::Remove);
  static std::unique_ptr<KeptFile> Create(const std::string& path, std::string& error,
                                          Leftovers leftovers = Leftovers::Remove);

  // A file that takes a name of its own once complete and never replaces
  // another (a backup, CommitAs): path is the first name it means to take
  // (what errors name), family what its new file is called after. Nothing
  // is checked or made before the first write.
  static std::unique_ptr<KeptFile> ForNewName(const std::string& path, const std::string& family);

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

  // Syncs the new file and gives it the name path (in the same folder) only
  // where no file has that name: Taken leaves it ready for another name.
  enum class Claim { Done, Taken, Failed };
  Claim CommitAs(const std::string& path);

  // What is written so far takes the path's place now, and later writes go
  // to the file at the path (a trace, whole after each step). Commit then
  // closes it.
  bool Publish();
  // Cuts the file back to its first size bytes (a step a full disk cut short).
  bool CutBack(long long size);

  // A failed or abandoned file is not removed: it holds what was written
  // so far (a batch report's records), at NewPath().
  void LeaveBehind() { leaveBehind_ = true; }

  const std::string& Path() const { return path_; }
  // Where the new contents are until the commit; empty when written in
  // place or before the first write.
  const std::string& NewPath() const { return file_.path; }
  bool InPlace() const { return inPlace_; }
  bool Committed() const { return committed_; }
  // The first failure: "cannot write "PATH": No space left on device".
  const std::string& Error() const { return failure_.text; }
  const FileFailure& Failure() const { return failure_; }
  // Leftovers::Keep: the new files that writers which are gone left beside
  // the path holding something, as Create found them.
  const std::vector<std::string>& Earlier() const { return earlier_; }

 private:
  KeptFile(std::string path, std::string target, std::string family, int mode);
  bool Made();
  bool Fail(int code);
  bool Fail(FileFailure failure);

  std::string path_;     // as given
  std::string target_;   // what the rename replaces: the path, or the file a link names
  std::string family_;   // what the new file is called after
  int mode_ = -1;        // the earlier file's permissions, taken over (POSIX)
  Leftovers leftovers_ = Leftovers::Remove;
  NewFile file_;         // the new file once made; in place: the path itself
  bool inPlace_ = false;
  bool newName_ = false;  // ForNewName: nothing of the path's to leave as it was
  bool published_ = false;
  bool committed_ = false;
  bool leaveBehind_ = false;
  FileFailure failure_;
  std::vector<std::string> earlier_;
};

// Writes the whole text to the path as a kept file; false and the reason
// (naming the path) on failure, with the path untouched.
bool WriteKeptFile(const std::string& path, std::string_view text, std::string& error);

}  // namespace quillon
