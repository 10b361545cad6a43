#pragma once
// What one step did, as values, for the text and JSON output.

#include <optional>
#include <string>

#include "chip/config_register.h"
#include "link/notices.h"

namespace quillon::cli {

struct StepReport {
  std::string step;                      // "read", "program", "trim read", ..., "open", "close"
  std::optional<ConfigRegister> config;  // as read (back)
  int configByte = 0;                    // the byte read, bit 7 the part
  std::optional<int> programmed;         // the configuration byte written
  std::optional<int> trim;               // -127..127, read or read back
  bool trimSkipped = false;              // program --from: the part has no trim capacitor
  std::optional<bool> verified;
  std::string level;                     // power: on/off; pins: hi/lo/pulse
  int levelCode = 0;
  std::string savedTo;                   // read --save
  int exitCode = 0;                      // 0: done
  std::string error;                     // one line (or more) for the user
  Notices notices;                       // the messages of the step's operations, each once
};

}  // namespace quillon::cli
