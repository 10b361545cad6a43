/*
 * Turns the argument list into options, or into a help, version or error result, and builds the
 * simulated kits those options describe. Parsing goes through the arguments once, checking each
 * value as it is read, then checks the combinations, and finally builds the simulated bench as a
 * trial so that a bad kit text is reported as a command-line error. The usage text takes its
 * driver list from the driver table.
 */
#include "app/command_line.h"

#include <optional>
#include <string_view>
#include <utility>

#include "chip/config_register.h"
#include "options/sim_bench_text.h"

namespace quillon::app {
namespace {

// Either part name, in any letter case; gives the name as the kit spells it.
bool ParseSimPart(std::string_view text, std::string& part) {
  // On failure part keeps its former value.
  const std::optional<ChipPart> parsed = ParseChipPart(text);
  if (parsed) part = NameOf(*parsed);
  return parsed.has_value();
}

// Starts from a fresh result, so options already read are not passed on with the error.
ParseResult Fail(std::string error) {
  ParseResult result;
  result.action = ParseResult::Action::Error;
  result.error = std::move(error);
  return result;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult result;
  bool indexGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Ends parsing at once: a mistake before it is still reported, while later arguments and the
    // combination checks are skipped.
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
    // Splits at the first '=' only, so "--sim-kit=QSIM0001,part=ZT7410" gives the name "--sim-kit"
    // and the value "QSIM0001,part=ZT7410".
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    if (name != "--driver" && name != "--sim-part" && name != "--trace" && name != "--device" && name != "--index" &&
        name != "--sim-kits" && name != "--sim-kit") {
      return Fail(arg.rfind("-", 0) == 0 ? "unknown option '" + arg + "'"
                                         : "unexpected argument '" + arg + "'");
    }
    // "--trace=" counts as having a value, an empty one, so it doesn't swallow the next argument
    // and is refused further down.
    if (!hasValue) {
      if (i + 1 >= args.size()) return Fail("option '" + name + "' needs a value");
      // The next argument is taken whatever it looks like: in "--device --index 3" the serial
      // number becomes "--index", and "3" is then refused as unexpected.
      value = args[++i];
    }
    if (name == "--driver") {
      if (FindDriver(value) == nullptr) return Fail("unknown driver '" + value + "' (" + DriverNameList() + ")");
      result.options.driver = value;
    } else if (name == "--device") {
      if (value.empty()) return Fail("option '--device' needs a serial number");
      result.options.kit.serial = value;
    } else if (name == "--index") {
      long index = 0;
      if (!ParseSimNumber(value, 0, 255, index)) return Fail("option '--index' needs a number from 0 to 255");
      result.options.kit.index = static_cast<int>(index);
      indexGiven = true;
    } else if (name == "--sim-kits") {
      long count = 0;
      if (!ParseSimNumber(value, 1, kMaxSimKits, count)) {
        return Fail("option '--sim-kits' needs a number from 1 to " + std::to_string(kMaxSimKits));
      }
      result.options.simKits = static_cast<int>(count);
    } else if (name == "--sim-kit") {
      // The texts add up in the order given; for the other options the last value wins.
      result.options.simKitTexts.push_back(value);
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
  // Checked after the loop so that "--sim-part" may come before "--driver sim".
  if (result.options.simPartGiven && result.options.driver != "sim") {
    return Fail("option '--sim-part' applies to '--driver sim' only");
  }
  const bool simKitsGiven = result.options.simKits > 0 || !result.options.simKitTexts.empty();
  if (simKitsGiven && result.options.driver != "sim") {
    return Fail("options '--sim-kits' and '--sim-kit' apply to '--driver sim' only");
  }
  // A flag of its own is needed because 0 is a valid index, and an explicit 0 must clash with a
  // serial number too.
  if (indexGiven && result.options.kit.BySerial()) return Fail("give either '--device' or '--index', not both");
  std::string error;
  // The bench is dropped here; only the error matters.
  MakeSimBench(result.options, error);
  if (!error.empty()) return Fail("option '--sim-kit': " + error);
  return result;
}

// The error is written only when there are kit texts, so the caller passes it in empty.
SimBench MakeSimBench(const Options& options, std::string& error) {
  SimBench bench;
  SimKitOptions base;
  if (const auto part = ParseChipPart(options.simPart)) base.internalCap = *part == ChipPart::ZT7410C;
  // The numbered kits go in first, so each text is applied to a bench that already holds them.
  AddNumberedSimKits(bench, options.simKits, base);
  for (const std::string& text : options.simKitTexts) {
    error = ApplySimKitText(text, bench, base);
    // The first bad text ends the loop, and the bench comes back with what was built up to then.
    if (!error.empty()) break;
  }
  return bench;
}

std::string UsageText(const std::string& programName) {
  std::string names;
  std::string rows;
  for (const DriverRow& row : DriverTable()) {
    names += (names.empty() ? "" : "|") + std::string(row.name);
    std::string name(row.name);
    // Pads the name so that the descriptions line up: "sim" gets six spaces. A name longer than
    // nine characters would be cut.
    name.resize(9, ' ');
    rows += "                      " + name + std::string(row.description) + "\n";
  }
  return "Usage: " + programName + " [--driver " + names + "] [--device SERIAL | --index N]\n"
         "       [--sim-part ZT7410|ZT7410C] [--sim-kits N]\n"
         "       [--sim-kit SERIAL[,key=value...]] [--trace FILE]\n"
         "\n"
         "Control panel for the ZT7410 / ZT7410C timer evaluation kit.\n"
         "\n"
         "Options:\n"
         "  --driver NAME     how to reach the kit (default: " + std::string(DefaultDriverName()) + ")\n" +
         rows +
         "  --device SERIAL   open the kit with this USB serial number\n"
         "  --index N         open the driver's kit number N (default: 0, the first)\n"
         "  --sim-part PART   chip of the simulated kit: ZT7410 or ZT7410C (default)\n"
         "  --sim-kits N      simulate N kits, serial numbers QSIM0001 to QSIM000N\n"
         "  --sim-kit TEXT    a simulated kit by serial number, then part=, config=,\n"
         "                    trim=, fail-write=, stuck=MASK:VALUE or flicker=\n"
         "                    (comma-separated)\n"
         "  --trace FILE      record every bus call to FILE, a waveform in VCD format\n"
         "                    (GTKWave, PulseView)\n"
         "  --help            show this help and exit\n"
         "  --version         show the version and exit\n";
}

std::string VersionText() { return "Quillon 1.0.0.1 (ZT 7410C Demo Kit Ver:15.0729)\n"; }

}  // namespace quillon::app
