#pragma once
// What happened to one kit of a batch (quillonctl --all): one record per
// kit, written as a line of JSON or CSV (batch_report.h).

#include <optional>
#include <string>

namespace quillon {

// A register pair as read or written: the configuration byte (bit 7: the
// part, when read) and the trim value (-127..127), each when known.
struct RegisterValues {
  std::optional<int> config;
  std::optional<int> trim;
};

struct KitRecord {
  int index = 0;
  std::string serial;
  std::string usbPath;         // where it is plugged in, as the driver lists it
  std::string part;            // "ZT7410" or "ZT7410C"; empty when never read
  RegisterValues before;       // read before the first step
  RegisterValues programmed;   // what the steps wrote
  RegisterValues readBack;     // what was read after writing
  RegisterValues now;          // what the chip holds at the end, as far as the steps know
  std::optional<bool> verified;  // empty when nothing was programmed or verified
  int exitCode = 0;            // quillonctl's exit codes, for this kit alone
  std::string failedStep;      // "open", "program", ...; empty when all went well
  std::string error;           // one line (or more), empty when all went well
  double seconds = 0.0;        // from the open to the close
  std::string time;            // when the kit began, UTC: "2026-12-17T14:30:12Z"
  std::string version;         // the tool that wrote the record: "quillonctl 1.0.0"
  std::string settingsFile;    // the settings file a step programmed or verified from
  std::string backup;          // the backup made before the first write (--backup)
  bool dryRun = false;         // --dry-run: nothing was written
  int attempts = 1;            // with --retry: how often the steps ran
};

}  // namespace quillon
