#pragma once
// A reporter for the panel's tests: records every message it shows, in order. A front end's end
// of the process (the panel's exit after a failed write) can be turned into
// an exception the test catches, through EndProcess().

#include <functional>
#include <string>
#include <vector>

#include "app/reporter.h"
#include "tests/support/process_ended.h"

namespace quillon::test {

class RecordingReporter {
 public:
  RecordingReporter()
      : reporter_([this](const Message& m) {
          messages.push_back(m.text);
          details.push_back(m.detail);
        }) {}

  // The hooks point at this object: it stays where it was made.
  RecordingReporter(const RecordingReporter&) = delete;
  RecordingReporter& operator=(const RecordingReporter&) = delete;

  const app::Reporter& reporter() const { return reporter_; }
  operator const app::Reporter&() const { return reporter_; }  // NOLINT: fixture convenience

  // Records the exit code and throws ProcessEnded.
  std::function<void(int)> EndProcess() {
    return [this](int code) {
      exitCode = code;
      throw ProcessEnded{code};
    };
  }

  std::vector<std::string> messages;
  std::vector<std::string> details;
  int exitCode = -1;  // -1: the process was not ended

 private:
  app::Reporter reporter_;
};

}  // namespace quillon::test
