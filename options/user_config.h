#pragma once
// The user's configuration file for quillonctl: defaults for its options
// and names for kits, in INI form, as ~/.avrduderc or esptool.cfg keep a
// tool's defaults:
//
//   # ~/.config/quillon/quillonctl.conf
//   [defaults]
//   driver = libftdi
//   backup = ~/kit-backups
//   log = ~/quillon.log
//   report = batch.jsonl     # --all runs only
//
//   [aliases]
//   bench3 = FT3ABC12        # then --device bench3
//
// A comment begins with '#' or ';', at the start of a line or after a
// blank. A value is taken as written, without quotes; a path may begin
// with "~/" for the home folder. The file is checked whole when it is read: anything wrong
// (an unknown section or key, a bad value, a line that is not INI, an
// alias that could be taken for a serial number or that clashes with
// another, a file over kUserConfigLimit) is one error naming the file and
// its line. The values go through the checks of the command line's own
// options (kit_options.h). Only programs that are asked to read it do.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// A configuration file is a few lines.
inline constexpr std::size_t kUserConfigLimit = 64 * 1024;

// The longest alias: a name, not a description.
inline constexpr std::size_t kMaxAliasLength = 32;

struct ConfigValue {
  std::string value;  // as it applies: "~/" made the home folder
  int line = 0;
};

// [aliases] name = serial: '--device name' opens the kit with that serial number.
struct ConfigAlias {
  std::string name;
  std::string serial;
  int line = 0;
};

struct UserConfig {
  std::string path;    // where the file is looked for; empty when no folder is known
  bool found = false;  // the file exists and was read
  // [defaults]
  std::optional<ConfigValue> driver;  // --driver
  std::optional<ConfigValue> backup;  // --backup
  std::optional<ConfigValue> log;     // --log
  std::optional<ConfigValue> report;  // --report, for --all runs only
  std::vector<ConfigAlias> aliases;   // in the file's order

  const ConfigAlias* FindAlias(std::string_view name) const;  // null: no such alias
  bool SetsAnything() const { return driver || backup || log || report || !aliases.empty(); }
};

struct UserConfigRead {
  UserConfig config;
  std::string error;  // "FILE:LINE: what is wrong", control characters escaped; empty when it could be read
};

// Where the file is: $XDG_CONFIG_HOME/quillon/quillonctl.conf, by default
// ~/.config/quillon/quillonctl.conf; %APPDATA%\Quillon\quillonctl.conf on
// Windows. Empty when the environment names no such folder.
std::string UserConfigPath();

// Reads and checks the file at path. A file that does not exist sets
// nothing and is no error.
UserConfigRead ReadUserConfig(const std::string& path);

// The same for the file's text; path names it in errors.
UserConfigRead ParseUserConfig(std::string_view text, const std::string& path);

}  // namespace quillon
