#pragma once
// The options both programs take to reach a kit: which driver, which kit,
// a bus trace, and how the simulated kit is set up. Each program reads its
// own command line and hands every one of these options here, so both take
// the same values and refuse the same mistakes with the same words.
//
//   --driver NAME  --device SERIAL  --index N  --usb-path PATH  --trace FILE
//   --sim-part, --sim-config, --sim-trim, --sim-fail-write,
//   --sim-fail-pin-read, --sim-stuck, --sim-flicker: a key of
//       sim_kit_text.h on the kit every simulated kit starts from
//   --sim-kits N       N kits, serial numbers QSIM0001 to QSIM000N
//   --sim-kit TEXT     one kit by serial number, then ",key=value"
//                      (a serial number the bench has already changes that
//                      kit, a new one adds a kit)
//   --sim-latency-us N every bus call of a simulated kit waits N us for real

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chip/kit.h"
#include "options/driver_table.h"
#include "options/sim_kit_text.h"
#include "options/whole_number.h"
#include "sim/sim_kit.h"

namespace quillon {

struct SimOptions {
  SimKitChanges base;             // the short options: every simulated kit starts so
  int kits = 0;                   // --sim-kits N; 0: none numbered
  std::vector<SimKitText> named;  // --sim-kit, in order
  long long latencyMicros = 0;    // --sim-latency-us

  bool SeveralKits() const { return kits > 0 || !named.empty(); }
  bool operator==(const SimOptions&) const = default;
};

struct KitOptions {
  std::string driver = std::string(DefaultDriverName());  // a name of the driver table
  KitSelector kit;           // --device SERIAL, --index N or --usb-path PATH; the first kit by default
  bool indexGiven = false;   // --index, even --index 0
  std::string tracePath;     // --trace FILE; empty: no bus trace
  SimOptions sim;
  // quillonctl's --sim-state FILE: the one simulated kit's registers, kept
  // between calls (sim_state_driver.h); empty: none kept.
  std::string simStatePath;
  std::string firstSimOption;  // the first --sim-... option given (a program's own ones too)

  bool operator==(const KitOptions&) const = default;
};

// A row of the table both programs read the options and write --help from.
struct KitOptionRow {
  std::string_view name;     // "--sim-config"
  std::string_view value;    // what it takes, as --help names it
  std::string_view help;     // what it does, for --help
  const NumberRange* range;  // the numbers it takes (shown in --help); null: no number
  std::string_view key;      // the key it sets on the base simulated kit; empty: none
};

std::span<const KitOptionRow> KitOptionTable();
const KitOptionRow* FindKitOption(std::string_view name);  // null: not a kit option

// --sim-...: applies to --driver sim only.
bool IsSimOption(std::string_view name);

// What --usb-path takes: "BUS-PORT[.PORT...]" (1 to 255 each, up to 7
// ports), as Linux names a device's place, or a D2XX location id ("0x2114").
bool IsUsbPath(std::string_view text);
// Why a value is no USB path, and how to give one as lister shows the kits'
// paths ("quillonctl list"), for the line after the option's name. quoted:
// the value in quotes, as the program shows outside text.
std::string NotAUsbPath(std::string_view quoted, std::string_view lister);

// Reads one kit option (each takes a value) into options. Empty when it
// could be used, else the line for the user.
std::string ReadKitOption(std::string_view name, std::string_view value, KitOptions& options);

// Once every option is read: what the options say together (--sim-...
// without --driver sim, --device with --index, more than kMaxSimKits
// simulated kits). Empty when they go together, else the line for the user.
std::string CheckKitOptions(const KitOptions& options);

// "QSIM0001" for 1.
std::string NumberedSimSerial(int number);

// The simulated kits the options ask for. Every kit starts as start (a
// default kit, or one whose registers were kept) with the short options
// applied; without --sim-kits or --sim-kit that is the one kit.
SimBench MakeSimBench(const SimOptions& options, const SimKitOptions& start = {});

}  // namespace quillon
