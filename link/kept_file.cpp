#include "link/kept_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "link/file_names.h"
#include "link/printable_text.h"

#include <sys/stat.h>

#if !defined(_WIN32)
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace quillon {
namespace {

FileFailure FailureOf(const std::string& path, int code, std::string reason) {
  return FileFailure{code, reason, "cannot write " + QuotedText(path) + ": " + reason};
}
FileFailure FailureOf(const std::string& path, int code) { return FailureOf(path, code, std::strerror(code)); }

// A new file that cannot be made: a missing folder is named as such.
FileFailure NewFileFailure(const std::string& path, const std::string& target, int code) {
  if (code == ENOENT) {
    return FailureOf(path, code, "the folder " + QuotedText(FolderForMessage(target)) + " does not exist");
  }
  return FailureOf(path, code);
}

#if defined(_WIN32)

// MAX_PATH less its closing null: the manifest does not declare long paths.
constexpr long kWindowsPathLimit = 259;

std::string TooLong(long length) {
  return "its full path has " + std::to_string(length) +
         " characters; Windows lets this program use paths of up to 259 (MAX_PATH, 260 with the closing null): "
         "choose a shorter path";
}

// The family whose new files' full paths stay within the limit: the name
// cut shorter where the folder's path is long. Empty when even the
// shortest does not fit.
std::string FamilyWithin(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string base = BaseNameOf(target);
  for (std::size_t room = 200;; --room) {
    const std::string family = NewFileFamily(base, room);
    if (WindowsFullPathLength(folder + NewFileName(family, 2147483647L, 99)) <= kWindowsPathLimit) return family;
    if (room == 0) return {};
  }
}

#else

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

std::unique_ptr<KeptFile> KeptFile::Create(const std::string& path, std::string& error, Leftovers leftovers) {
  FileFailure failure;
  std::unique_ptr<KeptFile> file = Create(path, failure, leftovers);
  if (!file) error = failure.text;
  return file;
}

std::unique_ptr<KeptFile> KeptFile::Create(const std::string& path, FileFailure& failure, Leftovers leftovers) {
  if (path.empty()) {
    failure = FileFailure{EINVAL, "no file name given", "no file name given"};
    return nullptr;
  }
  auto fail = [&](FileFailure why) -> std::unique_ptr<KeptFile> {
    failure = std::move(why);
    return nullptr;
  };
  auto inPlace = [&]() -> std::unique_ptr<KeptFile> {
    std::unique_ptr<KeptFile> file(new KeptFile(path, path, std::string(), -1));
    file->inPlace_ = true;
    file->file_.path = path;
    if (const int code = OpenInPlace(path, file->file_.fd); code != 0) return fail(FailureOf(path, code));
    return file;
  };
  std::string target = path;
  int mode = -1;
#if defined(_WIN32)
  if (IsWindowsDeviceName(path)) return inPlace();
  if (const long length = WindowsFullPathLength(path); length > kWindowsPathLimit) {
    return fail(FailureOf(path, 0, TooLong(length)));
  }
  struct _stat64 earlier {};
  const bool exists = ::_stat64(path.c_str(), &earlier) == 0;
  if (!exists && errno != ENOENT) return fail(FailureOf(path, errno));
  const bool regular = exists && (earlier.st_mode & _S_IFMT) == _S_IFREG;
  const bool folder = exists && (earlier.st_mode & _S_IFMT) == _S_IFDIR;
#else
  struct stat earlier {};
  const bool exists = ::stat(path.c_str(), &earlier) == 0;
  if (!exists && errno != ENOENT) return fail(FailureOf(path, errno));
  const bool regular = exists && S_ISREG(earlier.st_mode);
  const bool folder = exists && S_ISDIR(earlier.st_mode);
  if (regular) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
    // The new file takes over the earlier one's permissions.
    mode = static_cast<int>(earlier.st_mode & 07777);
  } else if (!exists && !FollowLinks(path, target)) {
    return fail(FailureOf(path, errno));
  }
#endif
  if (folder) return fail(FailureOf(path, EISDIR, "it is a folder"));
  if (exists && !regular) return inPlace();

#if defined(_WIN32)
  const std::string family = FamilyWithin(target);
  if (family.empty()) {
    return fail(FailureOf(path, 0, TooLong(WindowsFullPathLength(FolderOf(target) + NewFileName("~", 0, 0)))));
  }
#else
  const std::string family = NewFileFamily(BaseNameOf(target));
#endif
  // The probe: the new file made and removed at once.
  NewFile probe;
  if (const int code = CreateNewFile(FolderOf(target), family, -1, probe); code != 0) {
    return fail(NewFileFailure(path, target, code));
  }
  RemoveNewFile(probe);
  std::unique_ptr<KeptFile> file(new KeptFile(path, target, family, mode));
  file->leftovers_ = leftovers;
  if (leftovers == Leftovers::Keep) {
    for (const Leftover& left : LeftoversOf(FolderOf(target), family, false)) file->earlier_.push_back(left.path);
  }
  return file;
}

std::unique_ptr<KeptFile> KeptFile::ForNewName(const std::string& path, const std::string& family) {
  std::unique_ptr<KeptFile> file(new KeptFile(path, path, NewFileFamily(family), -1));
  file->newName_ = true;
  return file;
}

KeptFile::KeptFile(std::string path, std::string target, std::string family, int mode)
    : path_(std::move(path)), target_(std::move(target)), family_(std::move(family)), mode_(mode) {}

KeptFile::~KeptFile() {
  if (inPlace_ || published_ || committed_ || leaveBehind_ || file_.path.empty()) {
    CloseFile(file_.fd);
  } else {
    RemoveNewFile(file_);
  }
}

bool KeptFile::Fail(FileFailure failure) {
  if (failure_.text.empty()) {
    failure_ = std::move(failure);
    if (!inPlace_ && !newName_ && !published_) failure_.text += " (" + QuotedText(path_) + " is left as it was)";
  }
  // A FIFO's reader sees the end at once; a new file stays open until it
  // goes, and a published one (a trace) until it is cut back and closed.
  if (inPlace_) CloseFile(file_.fd);
  return false;
}

bool KeptFile::Fail(int code) { return Fail(FailureOf(path_, code)); }

// The new file, made on the first write; the new files of writers that
// are gone go then (a report's were named by Create, and stay).
bool KeptFile::Made() {
  if (inPlace_ || published_ || !file_.path.empty()) return true;
  const std::string folder = FolderOf(target_);
  if (const int code = CreateNewFile(folder, family_, mode_, file_); code != 0) {
    file_ = NewFile{};
    return Fail(NewFileFailure(path_, target_, code));
  }
  if (leftovers_ == Leftovers::Remove) LeftoversOf(folder, family_, true);
  return true;
}

bool KeptFile::Write(std::string_view text) {
  if (!failure_.text.empty() || committed_ || !Made()) return false;
  if (const int code = WriteWhole(file_.fd, text); code != 0) return Fail(code);
  return true;
}

bool KeptFile::Commit() {
  if (!failure_.text.empty() || committed_) return committed_;
  if (!inPlace_ && !published_) {
    if (!Made()) return false;
    if (const int code = SyncFile(file_.fd); code != 0) return Fail(code);
    if (const int code = RenameOver(file_, target_); code != 0) return Fail(code);
    published_ = true;
  }
  if (const int code = CloseFile(file_.fd); code != 0) return Fail(code);
  committed_ = true;
  if (!inPlace_) SyncFolderOf(target_);
  return true;
}

KeptFile::Claim KeptFile::CommitAs(const std::string& path) {
  if (!failure_.text.empty() || committed_ || inPlace_ || published_ || !Made()) return Claim::Failed;
  // (Closed already by a file system that renames closed files only.)
  if (const int code = file_.fd < 0 ? 0 : SyncFile(file_.fd); code != 0) {
    Fail(code);
    return Claim::Failed;
  }
  if (const int code = RenameIfFree(file_, path); code != 0) {
    if (code == EEXIST) return Claim::Taken;
    Fail(FailureOf(path, code));
    return Claim::Failed;
  }
  path_ = target_ = path;
  published_ = true;
  CloseFile(file_.fd);
  committed_ = true;
  SyncFolderOf(path);
  return Claim::Done;
}

bool KeptFile::Publish() {
  if (!failure_.text.empty() || committed_) return false;
  if (inPlace_ || published_) return true;
  if (!Made()) return false;
  if (const int code = SyncFile(file_.fd); code != 0) return Fail(code);
  if (const int code = RenameOver(file_, target_); code != 0) return Fail(code);
  published_ = true;
  // A file system that renamed it closed: open again at its end.
  if (file_.fd < 0) {
    if (const int code = OpenToAppend(target_, file_.fd); code != 0) return Fail(code);
  } else if (const int code = ShareForReading(file_); code != 0) {
    return Fail(code);
  }
  SyncFolderOf(target_);
  return true;
}

bool KeptFile::CutBack(long long size) {
  if (file_.fd < 0) return false;
  return CutFileBack(file_.fd, size) == 0;
}

bool WriteKeptFile(const std::string& path, std::string_view text, std::string& error) {
  std::unique_ptr<KeptFile> file = KeptFile::Create(path, error);
  if (!file) return false;
  if (file->Write(text) && file->Commit()) return true;
  error = file->Error();
  return false;
}

}  // namespace quillon
