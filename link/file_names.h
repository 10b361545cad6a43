#pragma once
// Names around a kept file (link/kept_file.h), worked out from the text of
// a path alone, the same on every system: the folder and the name of a
// path, the name of the new file written beside it, whether a name is one
// of those new files, and whether Windows takes a name for a device.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// "dir/" of "dir/name" ("" for a bare name), and "name". On Windows '\\'
// and a drive's "C:" end a folder too.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);
// What a message calls the folder of a path: "." for a bare name.
std::string FolderForMessage(const std::string& path);

// The part of a new file's name that comes from its target: the target's
// name, or, for a name longer than room bytes, its start (cut where a
// UTF-8 character begins) with "~" and eight hex digits of the whole name,
// so that two long names that begin alike still differ.
std::string NewFileFamily(std::string_view baseName, std::size_t room = 200);

// ".FAMILY.PID-N.new"; and whether a name is one of them, for any PID and N.
std::string NewFileName(std::string_view family, long pid, int attempt);
bool IsNewFileOf(std::string_view name, std::string_view family);

// Whether Windows takes the path for a device rather than a file: a last
// part that is CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9 in any
// case, with or without an extension (trailing blanks and a ':' too), or
// CONIN$ or CONOUT$; or a path in the device space ("\\.\...").
bool IsWindowsDeviceName(std::string_view path);

// Whether two paths name one file: the same file where both exist, else the
// same path once made absolute, with what exists of it resolved (links, "..").
bool SameFile(const std::string& a, const std::string& b);

}  // namespace quillon
