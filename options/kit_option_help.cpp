#include "options/kit_option_help.h"

#include <algorithm>
#include <span>
#include <sstream>

#include "options/choice_list.h"
#include "options/driver_table.h"
#include "options/kit_options.h"
#include "options/sim_kit_text.h"

namespace quillon {
namespace {

std::string RowLine(const KitOptionRow& row) {
  std::string text(row.help);
  if (row.name == "--driver") text += " (default: " + std::string(DefaultDriverName()) + ")";
  if (row.range != nullptr) {
    text += " (" + std::to_string(row.range->low) + " to " + std::to_string(row.range->high) + ")";
  }
  return HelpLine(std::string(row.name) + " " + std::string(row.value), text);
}

// The text in lines under the help texts.
std::string Wrapped(const std::string& text) {
  const std::string indent(kHelpTextColumn, ' ');
  std::string lines;
  std::string line;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (!line.empty() && kHelpTextColumn + line.size() + 1 + word.size() > kHelpWidth) {
      lines += indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return lines + indent + line + "\n";
}

}  // namespace

std::string HelpLine(std::string_view option, std::string_view text) {
  std::string line = "  " + std::string(option);
  line.resize(std::max(line.size() + 1, kHelpTextColumn), ' ');
  return line + std::string(text) + "\n";
}

std::string KitChoiceHelp() {
  std::string help;
  for (const KitOptionRow& row : KitOptionTable()) {
    if (IsSimOption(row.name)) continue;
    help += RowLine(row);
    if (row.name != "--driver") continue;
    for (const DriverRow& driver : DriverTable()) {
      std::string name(driver.name);
      name.resize(10, ' ');
      help += "      " + name + std::string(driver.description) + "\n";
    }
  }
  return help;
}

std::string SimKitHelp() {
  std::string help;
  for (const KitOptionRow& row : KitOptionTable()) {
    if (IsSimOption(row.name)) help += RowLine(row);
  }
  return help + Wrapped("KEY of --sim-kit: " + ChoiceList(SimKeyNames()) +
                        ", each as its option above; plug=TIME and unplug=TIME plug the kit in and pull it out TIME "
                        "after the program's start (2s, 1.5s, 500ms)");
}

}  // namespace quillon
