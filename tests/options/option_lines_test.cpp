// The same kit option lines through both programs: the panel's command line
// (panel/command_line.h) and quillonctl's (cli/step_parser.h, with a step
// before the options). Each line gets the same answer from both: accepted
// with the same options, driver and simulated bench, or refused with the
// same words. Both programs' --help show every kit option alike.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chip/trim_text.h"
#include "cli/help_text.h"
#include "cli/step_parser.h"
#include "options/kit_options.h"
#include "options/make_driver.h"
#include "panel/command_line.h"

namespace quillon {
namespace {

using Args = std::vector<std::string>;

// Pads to two upper-case digits, so 5 gives 0x05. A byte needs five characters with the
// terminator, which the buffer holds.
std::string Hex(int byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// One simulated kit in a few words, the defaults left out.
std::string KitText(const SimKitOptions& kit) {
  // The part is always shown and is read from internalCap, so a row proves which chip was chosen
  // even when everything else is at its default.
  std::string text = kit.serial + (kit.internalCap ? " ZT7410C" : " ZT7410");
  // Zero is the default, so --sim-config 0 reads the same here as not giving the option.
  if (kit.config != 0) text += " config=" + Hex(kit.config);
  // kit.trim holds the chip's code, not the signed value: the code 127 is the default and is left
  // out, while --sim-trim 127 is stored as another code and shows as trim=127. Compare codes here
  // and print only through TrimValueOf.
  if (kit.trim != 127) text += " trim=" + std::to_string(TrimValueOf(kit.trim));
  // Zero means no planned failure. The option accepts 1 to 1000000000, so a count the user gives
  // is never mistaken for it.
  if (kit.faults.writes.at != 0) text += " fail-write=" + std::to_string(kit.faults.writes.at);
  if (kit.faults.pinReads.at != 0) text += " fail-pin-read=" + std::to_string(kit.faults.pinReads.at);
  // The mask alone decides whether a stuck fault exists, because a value of 0 is a real choice:
  // 1:0 shows as stuck=0x01:0x00. Testing the value as well would hide pins stuck low.
  if (kit.configFaults.stuckMask != 0) {
    text += " stuck=" + Hex(kit.configFaults.stuckMask) + ":" + Hex(kit.configFaults.stuckValue);
  }
  if (kit.configFaults.flickerMask != 0) text += " flicker=" + Hex(kit.configFaults.flickerMask);
  return text;
}

// What the options choose: the driver, the kit, the trace, and for the
// simulated driver the bench its driver holds.
std::string Choice(const KitOptions& options, const MadeDriver& made) {
  // Builds the text in a fixed order, whatever the order on the command line, so --trace before
  // --driver still reads "d2xx trace a b.vcd". The expected answers in Lines() depend on this
  // order and spacing.
  std::string text = options.driver;
  if (options.kit.BySerial()) text += " device " + options.kit.serial;
  // Uses indexGiven rather than the number, because 0 is a valid index: "--index 0" must show as
  // "index 0", and no index must show nothing.
  if (options.indexGiven) text += " index " + std::to_string(options.kit.index);
  if (options.kit.ByUsbPath()) text += " usb-path " + options.kit.usbPath;
  if (!options.tracePath.empty()) text += " trace " + options.tracePath;
  // There is no bench for the hardware drivers, nor for a simulated one that Ask did not make. The
  // text then ends without a colon, as in "sim trace -".
  if (made.sim == nullptr) return text;
  text += ":";
  // A latency of 0 is left out. With 1000 the text becomes "sim: 1000 us per call: QSIM0001
  // ZT7410C".
  if (made.sim->Bench().latencyMicros != 0) text += " " + std::to_string(made.sim->Bench().latencyMicros) + " us per call:";
  // Starts as a blank and turns into a bar after the first kit, so one kit has no bar and two read
  // "A | B".
  const char* separator = " ";
  for (const SimKitOptions& kit : made.sim->Bench().kits) {
    text += separator + KitText(kit);
    separator = " | ";
  }
  return text;
}

// What each program made of one line. The optionals are filled only when the parser says Run, so
// an error, help or version leaves them empty, and the test can compare whether both programs
// accepted the line as well as what they accepted.
struct Answers {
  std::string panel;
  std::string quillonctl;
  std::optional<KitOptions> panelOptions;
  std::optional<KitOptions> quillonctlOptions;
};

// Runs one line through both parsers and turns each result into comparable text. Both sides go
// through Choice and MakeDriver alike, so a difference in the text comes from the parsing and not
// from the way it is shown.
Answers Ask(const Args& args) {
  Answers answers;
  ManualClock clock;
  const ParseResult panel = ParseCommandLine(args);
  switch (panel.action) {
    case ParseResult::Action::Error: answers.panel = "error: " + panel.error; break;
    case ParseResult::Action::Help: answers.panel = "help"; break;
    case ParseResult::Action::Version: answers.panel = "version"; break;
    case ParseResult::Action::Run: {
      answers.panelOptions = panel.options;
      // Not with a trace: that would write the file.
      const bool make = panel.options.driver == "sim" && panel.options.tracePath.empty();
      // An empty MadeDriver has a null sim, which makes Choice stop before the bench. A driver
      // made here is a temporary that lives until Choice has returned, so the sim pointer inside
      // it stays valid while the text is built.
      answers.panel = Choice(panel.options, make ? MakeDriver(panel.options, clock) : MadeDriver{});
      break;
    }
  }
  Args line = {"read"};
  line.insert(line.end(), args.begin(), args.end());
  const cli::Invocation call = cli::ParseInvocation(line);
  switch (call.action) {
    case cli::Invocation::Action::Error: answers.quillonctl = "error: " + call.error; break;
    case cli::Invocation::Action::Help: answers.quillonctl = "help"; break;
    case cli::Invocation::Action::Version: answers.quillonctl = "version"; break;
    // The panel has no such action and no row expects "list" or "config", so a parser that ends up
    // in either case fails its row with a readable word.
    case cli::Invocation::Action::List: answers.quillonctl = "list"; break;
    case cli::Invocation::Action::Config: answers.quillonctl = "config"; break;
    case cli::Invocation::Action::Run: {
      answers.quillonctlOptions = call.options;
      // The same condition as for the panel. If the two differed, one text would show the bench
      // and the other would not, and equal options would look different.
      const bool make = call.options.driver == "sim" && call.options.tracePath.empty();
      answers.quillonctl =
          Choice(call.options, make ? MakeDriver(call.options, clock) : MadeDriver{});
      break;
    }
  }
  return answers;
}

// One row of the table: args are the kit options alone, without a program name or the step that
// Ask puts in front for quillonctl.
struct Line {
  Args args;
  std::string answer;  // the choice (see Choice), or "error: " and the text
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Line. Without it a
// failing row would be printed as raw bytes. The quotes make blanks and empty arguments visible,
// such as ' 1' and ''.
void PrintTo(const Line& line, std::ostream* os) {
  for (const std::string& arg : line.args) *os << "'" << arg << "' ";
}

// The tail of the message, after the quoted value. --sim-stuck and the stuck key of --sim-kit both
// end with it, so the rows keep the two wordings equal.
const std::string kStuck = "is not MASK:VALUE, MASK from 1 to 127 and VALUE from 0 to 127 (for example 0x08:0)";
const std::string kUsbPath =
    "is not a USB path: give the bus and the ports as quillonctl list shows them (1-4 or 1-4.2), or a D2XX "
    "location id (0x2114)";
// Unlike the two tails above, this one stands before the refused text; the row adds ", not ''"
// itself.
const std::string kSerial = "a simulated kit needs a serial number first (up to 15 characters, no blanks, ',' or '=')";

// "QSIM0001 ZT7410C | QSIM0002 ZT7410C | ..."
std::string NumberedKits(int count) {
  // Lists count kits of the default part, numbered from 1; a count of 0 gives an empty text. The
  // row with 64 kits asks for 63 here and writes the last one out, because its trim differs.
  std::string text;
  for (int i = 1; i <= count; ++i) {
    char serial[16];
    // Pads the number to four digits: 1 gives QSIM0001 and 63 gives QSIM0063. The prefix and the
    // ten digits of the largest int take 14 characters, so the buffer holds any count.
    std::snprintf(serial, sizeof serial, "QSIM%04d", i);
    text += (i > 1 ? " | " : "") + std::string(serial) + " ZT7410C";
  }
  return text;
}

// The table behind both the per-line test and the coverage test. It also records how kits combine:
// --sim-kit with a known serial changes that kit, and with a new serial adds one. LAB-A given
// first with trim=1 and later with config=3 keeps both settings. With 64 numbered kits, QSIM0064
// can therefore still be changed, but EXTRA1 would be the 65th and is refused, whichever of the
// two options comes first.
std::vector<Line> Lines() {
  // A repeated plain option takes its last value, so trims -5 and then 6 give 6. A stuck value
  // keeps only the bits under its mask: 0x08:0x0F becomes 0x08:0x08. Numbers may carry a sign or
  // 0x, so +0x10 is index 16, but blanks around them are refused. Rules about options that exclude
  // each other are checked after every value has been read, so a bad value is reported first.
  return {
      // Accepted.
      {{"--driver", "d2xx", "--device", "FT1XYZ"}, "d2xx device FT1XYZ"},
      {{"--driver=libftdi", "--index=2"}, "libftdi index 2"},
      {{"--driver", "d2xx", "--index", "0"}, "d2xx index 0"},
      {{"--driver", "d2xx", "--device", "--index"}, "d2xx device --index"},  // a value, whatever it looks like
      {{"--trace=a b.vcd", "--driver=d2xx"}, "d2xx trace a b.vcd"},
      {{"--driver", "sim", "--trace", "-"}, "sim trace -"},
      {{"--driver", "sim"}, "sim: QSIM0001 ZT7410C"},
      {{"--driver", "sim", "--index", "+0x10"}, "sim index 16: QSIM0001 ZT7410C"},
      {{"--driver", "sim", "--device", "QSIM0001"}, "sim device QSIM0001: QSIM0001 ZT7410C"},
      {{"--driver", "sim", "--sim-part", "zt7410"}, "sim: QSIM0001 ZT7410"},
      {{"--sim-part=ZT7410C", "--driver=sim"}, "sim: QSIM0001 ZT7410C"},
      {{"--driver", "sim", "--sim-config", "0x2D", "--sim-trim", "-5", "--sim-fail-write=7", "--sim-fail-pin-read",
        "3", "--sim-stuck", "0x08:0x0F", "--sim-flicker", "0x21"},
       "sim: QSIM0001 ZT7410C config=0x2D trim=-5 fail-write=7 fail-pin-read=3 stuck=0x08:0x08 flicker=0x21"},
      {{"--driver", "sim", "--sim-config", "127", "--sim-trim", "127", "--sim-fail-write", "1000000000",
        "--sim-fail-pin-read", "1000000000", "--sim-stuck", "0x7F:0x7F", "--sim-flicker", "0x7F"},
       "sim: QSIM0001 ZT7410C config=0x7F trim=127 fail-write=1000000000 fail-pin-read=1000000000 "
       "stuck=0x7F:0x7F flicker=0x7F"},
      {{"--driver", "sim", "--sim-config", "0", "--sim-trim", "-127", "--sim-fail-write", "1", "--sim-stuck", "1:0",
        "--sim-flicker", "1"},
       "sim: QSIM0001 ZT7410C trim=-127 fail-write=1 stuck=0x01:0x00 flicker=0x01"},
      {{"--driver", "sim", "--sim-trim", "-5", "--sim-trim", "6"}, "sim: QSIM0001 ZT7410C trim=6"},
      {{"--driver", "sim", "--sim-part", "ZT7410", "--sim-kits", "3", "--sim-kit", "QSIM0002,config=5", "--sim-kit",
        "LAB-X,part=ZT7410C", "--device", "LAB-X"},
       "sim device LAB-X: QSIM0001 ZT7410 | QSIM0002 ZT7410 config=0x05 | QSIM0003 ZT7410 | LAB-X ZT7410C"},
      {{"--driver", "sim", "--sim-kit", "LAB-A,trim=1", "--sim-kits", "2", "--sim-kit",
        "LAB-A,config=3,fail-pin-read=9"},
       "sim: QSIM0001 ZT7410C | QSIM0002 ZT7410C | LAB-A ZT7410C config=0x03 trim=1 fail-pin-read=9"},
      {{"--driver", "sim", "--sim-kit", "QSIM0001,stuck=0x7F:0,fail-write=40"},
       "sim: QSIM0001 ZT7410C fail-write=40 stuck=0x7F:0x00"},
      {{"--driver", "sim", "--sim-kits", "64", "--sim-kit", "QSIM0064,trim=3"},
       "sim: " + NumberedKits(63) + " | QSIM0064 ZT7410C trim=3"},
      {{"--driver", "sim", "--sim-latency-us", "1000"}, "sim: 1000 us per call: QSIM0001 ZT7410C"},
      {{"--driver", "sim", "--sim-latency-us", "0", "--sim-kits", "1"}, "sim: QSIM0001 ZT7410C"},

      {{"--driver", "libftdi", "--usb-path", "1-4.2"}, "libftdi usb-path 1-4.2"},
      {{"--usb-path=3-1.255.7.1.2.3.4", "--driver=libftdi"}, "libftdi usb-path 3-1.255.7.1.2.3.4"},
      {{"--driver", "d2xx", "--usb-path", "0x2114"}, "d2xx usb-path 0x2114"},
      {{"--driver", "sim", "--sim-kits", "2", "--usb-path", "1-2"},
       "sim usb-path 1-2: QSIM0001 ZT7410C | QSIM0002 ZT7410C"},

      // Help and version win wherever they stand.
      {{"--driver", "sim", "--help"}, "help"},
      {{"--index", "x", "-h"}, "help"},
      {{"--version", "--sim-kits", "99"}, "version"},
      {{"--version", "--help"}, "help"},

      // Refused: a value.
      {{"--driver", "sim", "--index= 1"}, "error: option '--index': ' 1' is not a whole number from 0 to 255"},
      {{"--driver", "sim", "--index", " 1"}, "error: option '--index': ' 1' is not a whole number from 0 to 255"},
      {{"--index", "1 "}, "error: option '--index': '1 ' is not a whole number from 0 to 255"},
      {{"--index", "-1"}, "error: option '--index': '-1' is not a whole number from 0 to 255"},
      {{"--index", "256"}, "error: option '--index': '256' is not a whole number from 0 to 255"},
      {{"--index", "0x100"}, "error: option '--index': '0x100' is not a whole number from 0 to 255"},
      {{"--index", "1.0"}, "error: option '--index': '1.0' is not a whole number from 0 to 255"},
      {{"--index", "000000000000000000001"},
       "error: option '--index': '000000000000000000001' is not a whole number from 0 to 255"},
      {{"--device="}, "error: option '--device' needs a serial number"},
      {{"--trace="}, "error: option '--trace' needs a file name"},
      {{"--trace", ""}, "error: option '--trace' needs a file name"},
      {{"--driver"}, "error: option '--driver' needs a value"},
      {{"--driver", "usb"}, "error: unknown driver 'usb' (d2xx, libftdi or sim)"},
      {{"--driver", "SIM"}, "error: unknown driver 'SIM' (d2xx, libftdi or sim)"},
      {{"--driver=", "sim"}, "error: unknown driver '' (d2xx, libftdi or sim)"},
      {{"--driver", "sim", "--sim-part", "ZT7411"},
       "error: option '--sim-part': unknown chip part 'ZT7411' (ZT7410 or ZT7410C)"},
      {{"--driver", "sim", "--sim-part"}, "error: option '--sim-part' needs a value"},
      {{"--driver", "sim", "--sim-config", "0x80"},
       "error: option '--sim-config': '0x80' is not a whole number from 0 to 127"},
      {{"--driver", "sim", "--sim-config", "-1"}, "error: option '--sim-config': '-1' is not a whole number from 0 to 127"},
      {{"--driver", "sim", "--sim-trim", "128"}, "error: option '--sim-trim': '128' is not a whole number from -127 to 127"},
      {{"--driver", "sim", "--sim-trim", "-128"},
       "error: option '--sim-trim': '-128' is not a whole number from -127 to 127"},
      {{"--driver", "sim", "--sim-fail-write", "0"},
       "error: option '--sim-fail-write': '0' is not a whole number from 1 to 1000000000"},
      {{"--driver", "sim", "--sim-fail-write", "1000000001"},
       "error: option '--sim-fail-write': '1000000001' is not a whole number from 1 to 1000000000"},
      {{"--driver", "sim", "--sim-fail-pin-read", "0"},
       "error: option '--sim-fail-pin-read': '0' is not a whole number from 1 to 1000000000"},
      {{"--driver", "sim", "--sim-stuck", "0x80:0"}, "error: option '--sim-stuck': '0x80:0' " + kStuck},
      {{"--driver", "sim", "--sim-kit", "QSIM0001,stuck=0x80:0"},
       "error: option '--sim-kit': kit 'QSIM0001', key 'stuck': '0x80:0' " + kStuck},
      {{"--driver", "sim", "--sim-stuck", "0:0"}, "error: option '--sim-stuck': '0:0' " + kStuck},
      {{"--driver", "sim", "--sim-stuck", "1:0x80"}, "error: option '--sim-stuck': '1:0x80' " + kStuck},
      {{"--driver", "sim", "--sim-stuck", "8"}, "error: option '--sim-stuck': '8' " + kStuck},
      {{"--driver", "sim", "--sim-flicker", "0"}, "error: option '--sim-flicker': '0' is not a whole number from 1 to 127"},
      {{"--driver", "sim", "--sim-flicker", "0x80"},
       "error: option '--sim-flicker': '0x80' is not a whole number from 1 to 127"},
      {{"--driver", "sim", "--sim-kits", "0"}, "error: option '--sim-kits': '0' is not a whole number from 1 to 64"},
      {{"--driver", "sim", "--sim-kits", "65"}, "error: option '--sim-kits': '65' is not a whole number from 1 to 64"},
      {{"--driver", "sim", "--sim-latency-us", "-1"},
       "error: option '--sim-latency-us': '-1' is not a whole number from 0 to 1000000"},
      {{"--driver", "sim", "--sim-latency-us", "1000001"},
       "error: option '--sim-latency-us': '1000001' is not a whole number from 0 to 1000000"},
      {{"--driver", "sim", "--sim-kit", "A,trim=300"},
       "error: option '--sim-kit': kit 'A', key 'trim': '300' is not a whole number from -127 to 127"},
      {{"--driver", "sim", "--sim-kit", "A,fail-pin-read=0"},
       "error: option '--sim-kit': kit 'A', key 'fail-pin-read': '0' is not a whole number from 1 to 1000000000"},
      {{"--driver", "sim", "--sim-kit", ""}, "error: option '--sim-kit': " + kSerial + ", not ''"},
      {{"--driver", "sim", "--sim-kit", "A,colour=red"},
       "error: option '--sim-kit': kit 'A': unknown key 'colour' (part, config, trim, fail-write, fail-pin-read, "
       "stuck, flicker, plug or unplug)"},
      {{"--frobnicate"}, "error: unknown option '--frobnicate'"},
      {{"--usb-path", "1"}, "error: option '--usb-path': '1' " + kUsbPath},
      {{"--usb-path", "1-"}, "error: option '--usb-path': '1-' " + kUsbPath},
      {{"--usb-path", "1-0"}, "error: option '--usb-path': '1-0' " + kUsbPath},
      {{"--usb-path", "01-2"}, "error: option '--usb-path': '01-2' " + kUsbPath},
      {{"--usb-path", "1-2."}, "error: option '--usb-path': '1-2.' " + kUsbPath},
      {{"--usb-path", "1-256"}, "error: option '--usb-path': '1-256' " + kUsbPath},
      {{"--usb-path", "1-1.2.3.4.5.6.7.8"}, "error: option '--usb-path': '1-1.2.3.4.5.6.7.8' " + kUsbPath},
      {{"--usb-path", "1:2"}, "error: option '--usb-path': '1:2' " + kUsbPath},
      {{"--usb-path", " 1-2"}, "error: option '--usb-path': ' 1-2' " + kUsbPath},
      {{"--usb-path", "0x"}, "error: option '--usb-path': '0x' " + kUsbPath},
      {{"--usb-path", "0x123456789"}, "error: option '--usb-path': '0x123456789' " + kUsbPath},
      {{"--usb-path="}, "error: option '--usb-path': '' " + kUsbPath},
      // A bad value is named before what the options say together.
      {{"--sim-trim", "500"}, "error: option '--sim-trim': '500' is not a whole number from -127 to 127"},
      {{"--driver", "sim", "--sim-part", "ZT7410", "--device", "A", "--index", "x"},
       "error: option '--index': 'x' is not a whole number from 0 to 255"},

      // Refused: options that do not go together.
      {{"--device", "A", "--index", "1"}, "error: options '--device' and '--index' exclude each other"},
      {{"--index", "0", "--device", "A"}, "error: options '--device' and '--index' exclude each other"},
      {{"--usb-path", "1-2", "--device", "A"},
       "error: option '--usb-path' chooses the kit by itself; give no '--device' or '--index' with it"},
      {{"--index", "0", "--usb-path", "1-2"},
       "error: option '--usb-path' chooses the kit by itself; give no '--device' or '--index' with it"},
      {{"--sim-part", "ZT7410"}, "error: option '--sim-part' applies to '--driver sim' only"},
      {{"--driver", "d2xx", "--sim-kits", "2", "--sim-part", "ZT7410"},
       "error: option '--sim-kits' applies to '--driver sim' only"},
      {{"--sim-latency-us", "5", "--driver", "libftdi"}, "error: option '--sim-latency-us' applies to '--driver sim' only"},
      {{"--driver", "sim", "--sim-kits", "64", "--sim-kit", "EXTRA1"},
       "error: option '--sim-kit': at most 64 simulated kits"},
      {{"--driver", "sim", "--sim-kit", "EXTRA1", "--sim-kits", "64"},
       "error: option '--sim-kit': at most 64 simulated kits"},
  };
}

// An empty fixture that only ties the tests to Line as their parameter.
class OptionLines : public ::testing::TestWithParam<Line> {};

TEST_P(OptionLines, GetTheSameAnswerFromBothPrograms) {
  const Answers answers = Ask(GetParam().args);
  // Each program is held to the written answer rather than to the other program, so the same
  // mistake in both still fails, and the message names the side that differs.
  EXPECT_EQ(answers.panel, GetParam().answer) << "the panel";
  EXPECT_EQ(answers.quillonctl, GetParam().answer) << "quillonctl";
  // Must be fatal: the block below tests only the panel's optional before it dereferences both.
  ASSERT_EQ(answers.panelOptions.has_value(), answers.quillonctlOptions.has_value());
  if (answers.panelOptions) {
    // Compares the whole options, because the text leaves out defaults and could hide a difference
    // between the two programs.
    EXPECT_TRUE(*answers.panelOptions == *answers.quillonctlOptions);
  }
}

// Makes one test of each row, named by its position in the table, so a row put in the middle
// renumbers the ones after it.
INSTANTIATE_TEST_SUITE_P(Both, OptionLines, ::testing::ValuesIn(Lines()));

// Has a suite name of its own because GoogleTest wants one fixture class per suite, and
// OptionLines already belongs to the parameterised tests.
TEST(OptionLineTable, TriesEveryKitOptionOnBothPrograms) {
  std::set<std::string> accepted;
  for (const Line& line : Lines()) {
    // Only accepted lines count. An option seen just in refused lines, or beside --help, has not
    // been shown to work in either program.
    if (line.answer.rfind("error: ", 0) == 0 || line.answer == "help" || line.answer == "version") continue;
    // Cuts at the first '=', so --driver=libftdi counts as --driver; an argument without one goes
    // in whole. Values land in the set too, but only option names are looked up.
    for (const std::string& arg : line.args) accepted.insert(arg.substr(0, arg.find('=')));
  }
  // A new row in the option table fails here until Lines() has an accepted line that uses it.
  for (const KitOptionRow& row : KitOptionTable()) EXPECT_TRUE(accepted.count(std::string(row.name))) << row.name;
}

// Splits without keeping the line ends. Blank lines inside the text stay as empty strings, and a
// line end at the very end adds no extra entry.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The one line of the help that shows the option.
std::string LineOf(const std::string& help, const KitOptionRow& row) {
  // The indent and the single blanks are part of the match. The last blank stops a value name from
  // matching the start of a longer one, and an option merely mentioned inside another line is not
  // found.
  const std::string start = "  " + std::string(row.name) + " " + std::string(row.value) + " ";
  std::string found;
  for (const std::string& line : LinesOf(help)) {
    if (line.rfind(start, 0) == 0) {
      // Does not stop the search: a second match is reported and then replaces the first. If
      // nothing matches, the result is empty, which the caller has to check.
      EXPECT_EQ(found, "") << "shown twice: " << row.name;
      found = line;
    }
  }
  return found;
}

TEST(KitOptionHelp, BothProgramsShowEveryOptionOnTheSameLine) {
  const std::string panel = quillon::UsageText("quillon");
  const std::string quillonctl = cli::UsageText();
  for (const KitOptionRow& row : KitOptionTable()) {
    const std::string line = LineOf(panel, row);
    // Without this check an option missing from both helps would pass, since two empty lines are
    // equal.
    EXPECT_NE(line, "") << row.name;
    // Compares the full line, so the description and its column must agree as well as the option's
    // name.
    EXPECT_EQ(LineOf(quillonctl, row), line);
  }
  // The row is dereferenced at once, so --sim-trim has to stay in the table. The range shown must
  // be the one the parser enforces: 127 is accepted and 128 refused.
  EXPECT_NE(LineOf(panel, *FindKitOption("--sim-trim")).find("(-127 to 127)"), std::string::npos);
  // The line ends on both sides pin this to a whole line, with its exact indent and spacing.
  EXPECT_NE(panel.find("\n      sim       a simulated kit, no board needed\n"), std::string::npos);
  EXPECT_NE(panel.find("KEY of --sim-kit: part, config, trim, fail-write,"), std::string::npos);
}

TEST(KitOptionHelp, EveryLineOfBothHelpsFitsEightyColumns) {
  for (const std::string& help : {quillon::UsageText("quillon"), cli::UsageText()}) {
    // size() counts bytes, so a character outside ASCII would use up more than one of the 80. The
    // line end is not counted, as LinesOf has removed it.
    for (const std::string& line : LinesOf(help)) EXPECT_LE(line.size(), 80u) << line;
  }
}

}  // namespace
}  // namespace quillon
