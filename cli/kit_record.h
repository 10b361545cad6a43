#pragma once
// What happened to one kit of a batch (quillonctl --all): one record per
// kit, written as a line of JSON or CSV (batch_report.h).

#include <optional>
#include <string>

namespace quillon::cli {

// A register pair as read or written: the configuration byte (bit 7: the
// part, when read) and the trim value (-127..127), each when known.
struct RegisterValues {
  std::optional<int> config;
  std::optional<int> trim;
};

struct KitRecord {
  int index = 0;
  std::string serial;
  std::string part;            // "ZT7410" or "ZT7410C"; empty when never read
  RegisterValues before;       // read before the first step
  RegisterValues programmed;   // what the steps wrote
  RegisterValues readBack;     // what was read after writing
  std::optional<bool> verified;  // empty when nothing was programmed
  int exitCode = 0;            // quillonctl's exit codes, for this kit alone
  std::string failedStep;      // "open", "program", ...; empty when all went well
  std::string error;           // one line (or more), empty when all went well
  double seconds = 0.0;        // from the open to the close
};

}  // namespace quillon::cli
