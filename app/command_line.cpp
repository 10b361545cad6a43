#include "app/command_line.h"

#include <cctype>
#include <string_view>
#include <utility>

namespace quillon::app {
namespace {

// Either part name, in any letter case; gives the name as the kit spells it.
bool ParseSimPart(std::string_view text, std::string& part) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper != "ZT7410" && upper != "ZT7410C") return false;
  part = upper;
  return true;
}

ParseResult Fail(std::string error) {
  ParseResult result;
  result.action = ParseResult::Action::Error;
  result.error = std::move(error);
  return result;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      result.action = ParseResult::Action::Help;
      return result;
    }
    if (arg == "--version") {
      result.action = ParseResult::Action::Version;
      return result;
    }

    // Options with a value: --name value or --name=value.
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    if (name != "--driver" && name != "--sim-part" && name != "--trace") {
      return Fail(arg.rfind("-", 0) == 0 ? "unknown option '" + arg + "'"
                                         : "unexpected argument '" + arg + "'");
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) return Fail("option '" + name + "' needs a value");
      value = args[++i];
    }
    if (name == "--driver") {
      if (FindDriver(value) == nullptr) return Fail("unknown driver '" + value + "' (" + DriverNameList() + ")");
      result.options.driver = value;
    } else if (name == "--trace") {
      if (value.empty()) return Fail("option '--trace' needs a file name");
      result.options.tracePath = value;
    } else {
      if (!ParseSimPart(value, result.options.simPart)) {
        return Fail("unknown chip part '" + value + "' (ZT7410 or ZT7410C)");
      }
      result.options.simPartGiven = true;
    }
  }
  if (result.options.simPartGiven && result.options.driver != "sim") {
    return Fail("option '--sim-part' applies to '--driver sim' only");
  }
  return result;
}

std::string UsageText(const std::string& programName) {
  std::string names;
  std::string rows;
  for (const DriverRow& row : DriverTable()) {
    names += (names.empty() ? "" : "|") + std::string(row.name);
    std::string name(row.name);
    name.resize(9, ' ');
    rows += "                      " + name + std::string(row.description) + "\n";
  }
  return "Usage: " + programName + " [--driver " + names + "] [--sim-part ZT7410|ZT7410C] [--trace FILE]\n"
         "\n"
         "Control panel for the ZT7410 / ZT7410C timer evaluation kit.\n"
         "\n"
         "Options:\n"
         "  --driver NAME     how to reach the kit (default: " + std::string(DefaultDriverName()) + ")\n" +
         rows +
         "  --sim-part PART   chip of the simulated kit: ZT7410 or ZT7410C (default)\n"
         "  --trace FILE      record every bus call to FILE, a waveform in VCD format\n"
         "                    (GTKWave, PulseView)\n"
         "  --help            show this help and exit\n"
         "  --version         show the version and exit\n";
}

std::string VersionText() { return "Quillon 1.0.0.1 (ZT 7410C Demo Kit Ver:15.0729)\n"; }

}  // namespace quillon::app
