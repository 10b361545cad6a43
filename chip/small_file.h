#pragma once
// A settings or state file read whole, but never more than a limit: the
// reading stops after limit + 1 bytes, so a huge file, /dev/zero or a pipe
// that never ends is refused at once rather than filling the memory.

#include <cstddef>
#include <optional>
#include <string>

namespace quillon {

// A settings file is a few hundred bytes.
inline constexpr std::size_t kSmallFileLimit = 1024 * 1024;

struct SmallFile {
  std::optional<std::string> text;  // empty when error is set
  std::string error;                // names the file and why
  bool missing = false;             // the file does not exist
};

SmallFile ReadSmallFile(const std::string& path, std::size_t limit = kSmallFileLimit);

}  // namespace quillon
