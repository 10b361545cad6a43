// The help, the manual page and the bash completion name the same options.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "options/driver_table.h"
#include "options/user_config.h"
#include "cli/help_text.h"
#include "tests/support/file_text.h"

namespace quillon::cli {
namespace {


std::set<std::string> OptionsIn(const std::string& text) {
  std::set<std::string> options;
  const std::regex option("--[a-z][a-z-]*[a-z]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  return options;
}

std::string Unescaped(std::string troff) {
  for (std::size_t at; (at = troff.find("\\-")) != std::string::npos;) troff.replace(at, 2, "-");
  return troff;
}

TEST(CliDocs, ManualPageAndCompletionKnowEveryOptionOfTheHelp) {
  const std::set<std::string> help = OptionsIn(UsageText());
  ASSERT_GT(help.size(), 15u);
  EXPECT_EQ(OptionsIn(Unescaped(quillon::test::FileText(QUILLONCTL_MANUAL_PAGE))), help);
  std::set<std::string> completion = OptionsIn(quillon::test::FileText(QUILLONCTL_COMPLETION));
  completion.erase("--help");  // only there as an option
  std::set<std::string> expected = help;
  expected.erase("--help");
  EXPECT_EQ(completion, expected);
}

TEST(CliDocs, CompletionOffersEveryDriverOfTheTable) {
  std::string names;
  for (const DriverRow& row : DriverTable()) names += std::string(names.empty() ? "" : " ") + std::string(row.name);
  const std::string completion = quillon::test::FileText(QUILLONCTL_COMPLETION);
  const std::regex drivers(R"re(--driver\) values="([^"]*)")re");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(completion, match, drivers));
  std::set<std::string> offered, table;
  std::istringstream a(match[1].str()), b(names);
  for (std::string w; a >> w;) offered.insert(w);
  for (std::string w; b >> w;) table.insert(w);
  EXPECT_EQ(offered, table);
}

// The lines from the one beginning with first to the one beginning with
// last, without their indent.
std::string Lines(const std::string& text, const std::string& first, const std::string& last) {
  std::istringstream in(text);
  std::string result;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (trimmed.rfind(first, 0) == 0) inside = true;
    if (inside && trimmed.rfind(last, 0) == 0) break;
    if (inside) result += trimmed + "\n";
  }
  return result;
}

// The example configuration file of the help and of the manual page reads
// as a file, and sets every default.
TEST(CliDocs, TheExampleConfigurationFilesAreValid) {
  const std::string manual = Unescaped(quillon::test::FileText(QUILLONCTL_MANUAL_PAGE));
  const std::string manualExample = Lines(manual.substr(manual.find(".SH FILES")), "[defaults]", ".EE");
  for (const std::string& example : {Lines(UsageText(), "[defaults]", "A comment"), manualExample}) {
    const UserConfigRead read = ParseUserConfig(example, "example.conf");
    EXPECT_EQ(read.error, "") << example;
    const UserConfig& config = read.config;
    EXPECT_TRUE(config.driver && config.backup && config.log && config.report) << example;
    ASSERT_EQ(config.aliases.size(), 1u) << example;
    EXPECT_EQ(config.aliases[0].serial, "FT3ABC12");
  }
}

// The schemas of the machine-readable outputs take every driver of the
// table by the rule of its names, without a list of their own.
TEST(CliDocs, SchemasAcceptEveryDriverOfTheTable) {
  const auto definitions = nlohmann::json::parse(quillon::test::FileText(QUILLON_SCHEMAS "/definitions.schema.json"));
  const auto& driver = definitions["$defs"]["driver"];
  EXPECT_FALSE(driver.contains("enum")) << driver.dump();
  ASSERT_TRUE(driver.contains("pattern")) << driver.dump();
  const std::regex rule(driver["pattern"].get<std::string>());
  for (const DriverRow& row : DriverTable()) EXPECT_TRUE(std::regex_search(std::string(row.name), rule)) << row.name;
  for (const char* other : {"", "D2XX", "sim kit", "-sim"}) EXPECT_FALSE(std::regex_search(std::string(other), rule)) << other;
}

// The manual page's --driver entry names every driver of the table, and
// the help gives each its line.
TEST(CliDocs, ManualPageAndHelpNameEveryDriverOfTheTable) {
  const std::string manual = Unescaped(quillon::test::FileText(QUILLONCTL_MANUAL_PAGE));
  const std::size_t from = manual.find(".BI --driver");
  ASSERT_NE(from, std::string::npos);
  const std::string entry = manual.substr(from, manual.find(".TP", from + 1) - from);
  const std::string help = UsageText();
  for (const DriverRow& row : DriverTable()) {
    const std::string name(row.name);
    EXPECT_NE(entry.find(".B " + name + "\n"), std::string::npos) << name << " in:\n" << entry;
    EXPECT_NE(help.find(name + " "), std::string::npos) << name;
    EXPECT_NE(help.find(std::string(row.description)), std::string::npos) << row.description;
  }
}

}  // namespace
}  // namespace quillon::cli
