#include "cli/config_text.h"

#include <algorithm>

#include "link/printable_text.h"

namespace quillon::cli {
namespace {

struct Row {
  std::string setting;  // "driver = sim"
  std::string note;     // "line 2"
};

// One section's rows, their notes lined up in a column.
std::string Section(const char* name, const std::vector<Row>& rows) {
  if (rows.empty()) return {};
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, row.setting.size());
  std::string text = std::string("[") + name + "]\n";
  for (const Row& row : rows) {
    text += row.setting + std::string(width - row.setting.size() + 2, ' ') + "(" + row.note + ")\n";
  }
  return text;
}

void AddDefault(std::vector<Row>& rows, const char* key, const std::optional<ConfigValue>& value,
                const char* more = "") {
  if (!value) return;
  rows.push_back({std::string(key) + " = " + PrintableText(value->value), "line " + std::to_string(value->line) + more});
}

#if defined(_WIN32)
constexpr const char* kFolderVariables = "APPDATA";
#else
constexpr const char* kFolderVariables = "HOME or XDG_CONFIG_HOME";
#endif

}  // namespace

std::string FormatUserConfig(const std::optional<UserConfig>& config, const std::string& path) {
  if (path.empty()) {
    return std::string("configuration file: none, as the environment names no configuration folder (set ") +
           kFolderVariables + ")\n";
  }
  const std::string head = "configuration file: " + PrintableText(path);
  if (!config) return head + " (not read: --no-config)\n";
  if (!config->found) {
    return head + " (there is none; quillonctl uses its built-in defaults)\n"
                  "A file there sets quillonctl's defaults: a [defaults] section with driver, backup, log and\n"
                  "report (for --all), an [aliases] section with names for kits (bench3 = FT3ABC12): see\n"
                  "'quillonctl --help'.\n";
  }
  if (!config->SetsAnything()) return head + " (it sets nothing)\n";
  std::vector<Row> defaults;
  AddDefault(defaults, "driver", config->driver);
  AddDefault(defaults, "backup", config->backup);
  AddDefault(defaults, "log", config->log);
  AddDefault(defaults, "report", config->report, ", --all only");
  std::vector<Row> aliases;
  for (const ConfigAlias& alias : config->aliases) {
    aliases.push_back({alias.name + " = " + PrintableText(alias.serial), "line " + std::to_string(alias.line)});
  }
  return head + "\n" + Section("defaults", defaults) + Section("aliases", aliases);
}

std::string ConfigUseText(const std::string& path, const std::vector<ConfigUse>& uses) {
  if (uses.empty()) return {};
  std::string text = PrintableText(path) + " gives ";
  for (std::size_t i = 0; i < uses.size(); ++i) {
    text += (i == 0 ? "" : ", ") + uses[i].key + " (line " + std::to_string(uses[i].line) + ")";
  }
  return text;
}

}  // namespace quillon::cli
