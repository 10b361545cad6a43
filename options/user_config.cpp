/*
 * Finds, reads and checks the user's INI file of default options and kit aliases. ReadUserConfig
 * loads the text, and a Reader takes it line by line: Line sorts out comments, section headers and
 * key=value pairs, and passes the pairs to Default or Alias by the section last seen. The first
 * fault stops the reading, and its message carries the path and line number. Alias targets are
 * checked after the last line, since an alias may be defined further down than the one that names
 * it.
 */
#include "options/user_config.h"

#include <cstdlib>
#include <iterator>
#include <utility>

#include "link/printable_text.h"
#include "chip/small_file.h"
#include "options/kit_options.h"

namespace quillon {
namespace {

// A variable that is not set and one set to nothing both come back empty, and callers treat them
// alike.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

#if defined(_WIN32)
constexpr char kSeparator = '\\';
std::string HomeFolder() { return Env("USERPROFILE"); }
#else
constexpr char kSeparator = '/';
std::string HomeFolder() { return Env("HOME"); }
#endif

std::string Quoted(std::string_view text) { return "'" + Outside(text) + "'"; }

// Gives a view into the same text, empty when there is nothing but blanks and tabs. A carriage
// return is not trimmed here; Run takes it off the line end.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Written out for ASCII rather than taken from the C library, so the locale has no say in what an
// alias may hold.
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsLetter(char c) { return IsLower(c) || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// A line without its comment: '#' or ';' after a blank to its end.
std::string_view WithoutComment(std::string_view line) {
  // Starts at 1 because a mark counts only after a blank: "log = a#1" keeps its whole value, while
  // "log = a #1" is cut to "log = a". A mark in the first column is dealt with by Line.
  for (std::size_t at = 1; at < line.size(); ++at) {
    if ((line[at] == '#' || line[at] == ';') && (line[at - 1] == ' ' || line[at - 1] == '\t')) {
      return Trimmed(line.substr(0, at));
    }
  }
  return line;
}

// The first byte a text file has no business holding: a control
// character other than the tab, or DEL.
std::optional<char> ControlCharacter(std::string_view line) {
  for (const char c : line) {
    // Compared as unsigned, since a byte of a UTF-8 letter can be negative as a char and would
    // then pass for a control character.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) return c;
  }
  return std::nullopt;
}

// Used for the unknown-key message only. Default picks the fields with its own comparisons, so a
// new key has to be added in both places.
constexpr std::string_view kDefaultKeys[] = {"driver", "backup", "log", "report"};

// Holds the state of one pass over one text. Run moves the result out at its end, so a Reader
// serves for a single run.
class Reader {
 public:
  explicit Reader(const std::string& path) { read_.config.path = path; }

  UserConfigRead Run(std::string_view text) {
    read_.config.found = true;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark (Notepad)
    int number = 0;
    while (ok() && !text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      // After the last line text becomes empty and ends the loop. A newline at the very end of the
      // file therefore does not count as one more line.
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      // Files with Windows line ends leave a carriage return here, which ControlCharacter would
      // otherwise refuse.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Line(++number, line);
    }
    if (ok()) CheckAliasTargets();
    if (!ok()) {
      // A file with a fault sets nothing.
      UserConfig none;
      none.path = read_.config.path;
      none.found = true;
      read_.config = std::move(none);
    }
    return std::move(read_);
  }

 private:
  bool ok() const { return read_.error.empty(); }

  // Keeps the first fault only. It returns nothing, so that void methods can report and leave in
  // one statement with return Fail(...).
  void Fail(int line, const std::string& what) {
    if (ok()) read_.error = Outside(read_.config.path) + ":" + std::to_string(line) + ": " + what;
  }

  void Line(int number, std::string_view line) {
    // Tested on the raw line, before comments are cut, so a control character inside a comment is
    // refused too.
    if (const auto control = ControlCharacter(line)) {
      return Fail(number, "a control character (" + Outside(std::string(1, *control)) +
                              "); a configuration file is text: remove it");
    }
    const std::string_view trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == ';') return;
    // Not empty: trimmed begins with a character that is neither blank nor a comment mark, and a
    // cut leaves at least that one. The front() and back() calls on text rely on this.
    const std::string_view text = WithoutComment(trimmed);
    if (text.front() == '[') return Section(number, text);
    const std::size_t eq = text.find('=');
    // An empty key stands for two faults at once, a line without '=' and one such as "= x". Past
    // the check below, eq is therefore a real position.
    const std::string_view key = eq == std::string_view::npos ? std::string_view() : Trimmed(text.substr(0, eq));
    if (key.empty()) {
      return Fail(number, Quoted(text) + " is not a line of an INI file: write a [section], 'key = value', or a "
                                         "comment beginning with # or ;");
    }
    std::string_view value = Trimmed(text.substr(eq + 1));
    // WithoutComment misses this case, as the mark follows '=' and not a blank. The emptied value
    // is then reported as missing.
    if (!value.empty() && (value.front() == '#' || value.front() == ';')) value = {};  // "key =# ...": a comment
    if (section_.empty()) {
      return Fail(number, Quoted(key) + " stands before any section: put it under [defaults] or [aliases]");
    }
    if (value.empty()) return Fail(number, Quoted(key) + " has no value: give one, or remove the line");
    // Only a matching pair around the whole value is refused; a quote inside it or at one end
    // alone is taken as part of the value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      return Fail(number, Quoted(key) + ": write the value without quotes (" + Quoted(value.substr(1, value.size() - 2)) +
                              ")");
    }
    if (section_ == "defaults") return Default(number, key, value);
    Alias(number, key, value);
  }

  void Section(int number, std::string_view text) {
    // Also stops a lone "[", whose last character is the bracket itself. The size() - 2 below thus
    // has two characters to take away.
    if (text.back() != ']') {
      return Fail(number, Quoted(text) + " is not a section: write [defaults] or [aliases]");
    }
    const std::string name(Trimmed(text.substr(1, text.size() - 2)));
    // One pointer does two jobs: null means an unknown name, otherwise it leads to the line where
    // that section was first seen. Names are compared exactly, so [Defaults] is unknown.
    int* seen = name == "defaults" ? &defaultsLine_ : name == "aliases" ? &aliasesLine_ : nullptr;
    if (seen == nullptr) {
      return Fail(number, "unknown section [" + Outside(name) + "] (a configuration file has [defaults] and "
                                                                       "[aliases])");
    }
    // Line numbers start at 1, so 0 can mean that the section has not been seen.
    if (*seen != 0) {
      return Fail(number, "section [" + name + "] is given twice (first on line " + std::to_string(*seen) +
                              "); keep one");
    }
    *seen = number;
    section_ = name;
  }

  void Default(int number, std::string_view key, std::string_view value) {
    UserConfig& c = read_.config;
    // Points at the optional that belongs to the key, so the check for a second value and the
    // final store are written once for all keys.
    std::optional<ConfigValue>* slot = key == "driver"   ? &c.driver
                                       : key == "backup" ? &c.backup
                                       : key == "log"    ? &c.log
                                       : key == "report" ? &c.report
                                                         : nullptr;
    if (slot == nullptr) {
      std::string keys;
      for (std::size_t i = 0; i < std::size(kDefaultKeys); ++i) {
        keys += std::string(i == 0 ? "" : i + 1 == std::size(kDefaultKeys) ? " or " : ", ") +
                std::string(kDefaultKeys[i]);
      }
      return Fail(number, "unknown key " + Quoted(key) + " in [defaults] (" + keys + ")");
    }
    if (*slot) {
      return Fail(number, Quoted(key) + " is given twice (first on line " + std::to_string((*slot)->line) +
                              "); keep one");
    }
    // A copy, because HomeExpanded rewrites it in place while value is a view into the file's
    // text.
    std::string applied(value);
    if (key == "driver") {
      // The command line's own check of --driver.
      KitOptions scratch;
      // Only the error is of interest; what the option sets in scratch is thrown away, and the
      // text itself is stored.
      if (std::string error = ReadKitOption("--driver", value, scratch); !error.empty()) {
        return Fail(number, "driver: " + Outside(error));
      }
    } else if (!HomeExpanded(number, key, applied)) {
      return;
    }
    *slot = ConfigValue{std::move(applied), number};
  }

  // "~" and "~/..." stand for the home folder, as in a shell.
  bool HomeExpanded(int number, std::string_view key, std::string& path) {
    if (path.empty() || path.front() != '~') return true;
    // Accepts "~", "~/x" and, where the separator is a backslash, "~\x". Something like "~other/x"
    // is refused rather than taken for a file of that odd name.
    const bool home = path.size() == 1 || path[1] == '/' || path[1] == kSeparator;
    if (!home) {
      Fail(number, Quoted(key) + ": " + Quoted(path) + " is not expanded (only '~/' is, for the home folder): "
                                                         "write the whole path");
      return false;
    }
    const std::string folder = HomeFolder();
    if (folder.empty()) {
      Fail(number, Quoted(key) + ": '~' stands for the home folder, but the environment names none: write the "
                                 "whole path");
      return false;
    }
    // Replaces the '~' alone and keeps the slash after it: with a home of /home/kit, "~/a.log"
    // becomes "/home/kit/a.log".
    path = folder + path.substr(1);
    return true;
  }

  void Alias(int number, std::string_view name, std::string_view serial) {
    // front() needs a name of at least one character, which holds because Line refuses an empty
    // key first.
    bool wellFormed = name.size() <= kMaxAliasLength && IsLetter(name.front());
    bool lower = false;
    for (const char c : name) {
      wellFormed = wellFormed && (IsLetter(c) || IsDigit(c) || c == '-' || c == '_');
      lower = lower || IsLower(c);
    }
    if (!wellFormed) {
      return Fail(number, "alias " + Quoted(name) + ": an alias is 1 to " + std::to_string(kMaxAliasLength) +
                              " letters, digits, '-' and '_', beginning with a letter");
    }
    // Serial numbers are written in capitals: a name without a lower-case
    // letter could be one, and --device could not tell which is meant.
    if (!lower) {
      return Fail(number, "alias " + Quoted(name) + " could be taken for a serial number (it has no lower-case "
                                                    "letter): give the kit a name with one, such as 'bench3'");
    }
    // Compares with each alias read so far. The exact match is tested before the one that ignores
    // case, since equal names pass both tests and should get the message about a repeat.
    for (const ConfigAlias& other : read_.config.aliases) {
      if (other.name == name) {
        return Fail(number, "alias " + Quoted(name) + " is given twice (first on line " + std::to_string(other.line) +
                                "); keep one");
      }
      if (Lowered(other.name) == Lowered(name)) {
        return Fail(number, "alias " + Quoted(name) + " clashes with alias " + Quoted(other.name) + " (line " +
                                std::to_string(other.line) + "): they differ in letter case only; rename one");
      }
    }
    // The command line's own check of --device.
    KitOptions scratch;
    if (std::string error = ReadKitOption("--device", serial, scratch); !error.empty()) {
      return Fail(number, "alias " + Quoted(name) + ": " + Outside(error));
    }
    read_.config.aliases.push_back({std::string(name), std::string(serial), number});
  }

  // An alias stands for a serial number, never for another alias.
  void CheckAliasTargets() {
    for (const ConfigAlias& alias : read_.config.aliases) {
      // An alias that names itself, as in "bench3 = bench3", is caught here as well, because the
      // search covers the whole list.
      if (const ConfigAlias* other = read_.config.FindAlias(alias.serial)) {
        return Fail(alias.line, "alias " + Quoted(alias.name) + " stands for " + Quoted(alias.serial) +
                                    ", which is itself an alias (line " + std::to_string(other->line) +
                                    "): give the kit's serial number");
      }
    }
  }

  UserConfigRead read_;
  // Empty until the first section header, which is how Line knows that a pair stands before any
  // section.
  std::string section_;
  int defaultsLine_ = 0;
  int aliasesLine_ = 0;
};

}  // namespace

// Compares letter case exactly. The pointer leads into the aliases vector, so it holds only while
// that vector is neither changed nor destroyed.
const ConfigAlias* UserConfig::FindAlias(std::string_view name) const {
  for (const ConfigAlias& alias : aliases) {
    if (alias.name == name) return &alias;
  }
  return nullptr;
}

std::string UserConfigPath() {
#if defined(_WIN32)
  const std::string appData = Env("APPDATA");
  if (appData.empty()) return {};
  return appData + "\\Quillon\\quillonctl.conf";
#else
  // A relative XDG_CONFIG_HOME is to be ignored, as the XDG base directory rules say.
  std::string folder = Env("XDG_CONFIG_HOME");
  // An empty result tells ReadUserConfig that there is no file to look for, which happens here
  // when neither variable gives a folder.
  if (folder.empty() || folder.front() != '/') {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    folder = home + "/.config";
  }
  return folder + "/quillon/quillonctl.conf";
#endif
}

// With no path or no file the result has found unset and no error, so a missing configuration is
// not a fault. A file that exists but cannot be read gives an error, though found stays unset
// there too.
UserConfigRead ReadUserConfig(const std::string& path) {
  UserConfigRead read;
  read.config.path = path;
  if (path.empty()) return read;
  const SmallFile file = ReadSmallFile(path, kUserConfigLimit);
  if (file.missing) return read;
  if (!file.text) {
    read.error = "configuration file: " + file.error;
    return read;
  }
  return ParseUserConfig(*file.text, path);
}

UserConfigRead ParseUserConfig(std::string_view text, const std::string& path) { return Reader(path).Run(text); }

}  // namespace quillon
