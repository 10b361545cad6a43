#pragma once
// The operating system's side of the new file a kept file is written to
// (link/kept_file.h). Its writer holds a lock on it from the instant it is
// made until it has taken its target's name or is removed: an open file
// description lock (fcntl F_OFD_SETLK) on POSIX, and on Windows a handle
// that shares nothing, so that the file can neither be opened nor deleted
// meanwhile. A new file no one holds a lock on was left by a writer that is
// gone (killed, or on another machine sharing the folder): whether its
// process ID is in use again or not does not matter.
//
// Failures are errno values, 0 for none (on Windows, the codes errno has
// for what Windows said, EIO for the rest).

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// An open new file: its name and descriptor.
struct NewFile {
  std::string path;
  int fd = -1;
};

// Makes a new file "folder + .FAMILY.PID-N.new" (N the first that is free)
// with its writer's lock on it; mode is the earlier file's permissions to
// take over (POSIX), or -1.
int CreateNewFile(const std::string& folder, const std::string& family, int mode, NewFile& made);

// The new files of family in folder whose writers are gone, each with its
// size. With remove, they are removed (and not listed); without, only the
// empty ones are (they hold nothing) and the others are listed.
struct Leftover {
  std::string path;
  long long size = 0;
};
std::vector<Leftover> LeftoversOf(const std::string& folder, const std::string& family, bool remove);

int WriteWhole(int fd, std::string_view text);
int SyncFile(int fd);
int CutFileBack(int fd, long long size);
int CloseFile(int& fd);

// The new file takes to's name (to in the same folder), the lock still
// held. RenameOver replaces a file of that name; RenameIfFree does not and
// says EEXIST. On Windows a file system that cannot rename an open file has
// it closed first (fd then -1).
int RenameOver(NewFile& file, const std::string& to);
int RenameIfFree(NewFile& file, const std::string& to);

// Removes the new file (still locked), then closes it.
void RemoveNewFile(NewFile& file);

// The rename reaches the disk with its folder (POSIX; nothing to do on Windows).
void SyncFolderOf(const std::string& path);

// Opens a device, FIFO or other file that holds nothing to lose, to be
// written where it is (a FIFO waits here for its reader; a stop signal
// interrupts the wait).
int OpenInPlace(const std::string& path, int& fd);
// Opens a file to go on writing at its end.
int OpenToAppend(const std::string& path, int& fd);

// A file renamed to its own name and written on (a trace): Windows lets
// other programs read it from now on.
int ShareForReading(NewFile& file);

#if defined(_WIN32)
// A path as the wide interfaces take it: the narrow text is in the code
// page the narrow interfaces use (UTF-8 under the programs' manifest).
std::wstring WidePath(const std::string& path);
#endif

// This process's ID, as new files are named.
long ProcessId();

// How long Windows makes the full path of path (in UTF-16 units), for its
// limit on paths; -1 elsewhere, where no such limit applies.
long WindowsFullPathLength(const std::string& path);

}  // namespace quillon
