#pragma once
// What one step did, as values, for the text and JSON output.

#include <optional>
#include <string>
#include <vector>

#include "chip/config_register.h"
#include "chip/settings_compare.h"
#include "link/notices.h"

namespace quillon {

// What the chip held: its configuration byte (bit 7 the part) and its
// trim (none on a part without the capacitor).
struct ChipHeld {
  int configByte = 0;
  std::optional<int> trim;
};

struct StepReport {
  std::string step;                      // "read", "program", "trim read", ..., "open", "close", "backup"
  std::optional<ConfigRegister> config;  // as read (back)
  int configByte = 0;                    // the byte read, bit 7 the part
  std::optional<int> programmed;         // the configuration byte written (or, in a dry run, to be written)
  std::optional<int> trim;               // -127..127, read or read back
  std::optional<int> trimProgrammed;     // a dry run: the trim to be written
  bool trimSkipped = false;              // --from: the part has no trim capacitor
  std::optional<bool> verified;
  std::string level;                     // power: on/off; pins: hi/lo/pulse
  int levelCode = 0;
  std::string savedTo;                   // read --save, backup
  std::string settingsFile;              // program --from, verify --from
  std::optional<ChipHeld> before;        // a step that writes (--json): what the chip held before it
  bool dryRun = false;                   // nothing was written; programmed says what would be
  std::string wouldDo;                   // a dry run's pin, supply or run step: what it would do
  std::vector<FieldComparison> fields;   // verify: each field compared; a dry run: as is and as it would be
  std::optional<double> ranSeconds;      // run: how long the kit ran
  std::string endedBy;                   // run: "time" or the signal that ended it ("SIGINT")
  std::string pins;                      // run: "supply on, Reset-B high, Trig-B high"
  int exitCode = 0;                      // 0: done
  std::string error;                     // one line (or more) for the user
  Notices notices;                       // the messages of the step's operations, each once
};

}  // namespace quillon
