#include "panel/command_line.h"

#include <utility>

#include "options/driver_table.h"
#include "options/kit_option_help.h"

namespace quillon {
namespace {

ParseResult Only(ParseResult::Action action) {
  ParseResult result;
  result.action = action;
  return result;
}

ParseResult Fail(std::string error) {
  ParseResult result = Only(ParseResult::Action::Error);
  result.error = std::move(error);
  return result;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return Only(ParseResult::Action::Help);
  }
  for (const std::string& arg : args) {
    if (arg == "--version") return Only(ParseResult::Action::Version);
  }
  ParseResult result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // --name value or --name=value.
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    if (name == "--bench" || name == "--sim-no-wait") {
      if (hasValue) return Fail("option '" + name + "' takes no value");
      (name == "--bench" ? result.bench : result.simNoWait) = true;
      continue;
    }
    if (name == "--report") {
      if (!hasValue) {
        if (i + 1 >= args.size()) return Fail("option '--report' needs a value");
        value = args[++i];
      }
      if (value.empty()) return Fail("option '--report' needs a file name");
      result.reportPath = value;
      continue;
    }
    if (FindKitOption(name) == nullptr) {
      return Fail(arg.rfind("-", 0) == 0 ? "unknown option '" + arg + "'" : "unexpected argument '" + arg + "'");
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) return Fail("option '" + name + "' needs a value");
      value = args[++i];
    }
    if (std::string error = ReadKitOption(name, value, result.options); !error.empty()) return Fail(error);
  }
  if (std::string error = CheckKitOptions(result.options); !error.empty()) return Fail(error);
  if (!result.bench && !result.reportPath.empty()) {
    return Fail("'--report' is for the bench window: add --bench, or leave --report out");
  }
  if (!result.bench && result.simNoWait) {
    return Fail("'--sim-no-wait' is for the bench window: add --bench, or leave --sim-no-wait out");
  }
  if (result.simNoWait && result.options.driver != "sim") {
    return Fail("'--sim-no-wait' needs the simulated kits: add --driver sim, or leave --sim-no-wait out");
  }
  return result;
}

std::string UsageText(const std::string& programName) {
  std::string drivers;
  for (const DriverRow& row : DriverTable()) drivers += (drivers.empty() ? "" : "|") + std::string(row.name);
  return "Usage: " + programName + " [--driver " + drivers + "] [OPTION...]\n"
         "\n"
         "Control panel for the ZT7410 / ZT7410C timer evaluation kit.\n"
         "\n"
         "Options:\n" +
         KitChoiceHelp() + HelpLine("--bench", "open the bench window: every kit the driver lists") +
         HelpLine("--report FILE", "with --bench: each kit's record as it finishes") +
         HelpLine("--sim-no-wait", "with --bench: simulated kits wait for nothing") +
         HelpLine("--help", "show this help and exit") +
         HelpLine("--version", "show the version and exit") +
         "\n"
         "Simulated kit (with --driver sim only):\n" +
         SimKitHelp() +
         "\n"
         "Four simulated kits, the second a ZT7410, and the panel on that one:\n"
         "  " + programName + " --driver sim --sim-kits 4 --sim-kit QSIM0002,part=ZT7410 \\\n"
         "      --device QSIM0002\n";
}

std::string VersionText() { return "Quillon 1.0.0.1 (ZT 7410C Demo Kit Ver:15.0729)\n"; }

}  // namespace quillon
