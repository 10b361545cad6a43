#pragma once
// A reporter for tests: records every message in order, and turns the end
// of the process into an exception the test can catch.

#include <string>
#include <vector>

#include "link/report.h"

namespace quillon::test {

struct ProcessEnded {
  int exitCode;
};

class RecordingReporter {
 public:
  RecordingReporter()
      : reporter_([this](const Message& m) { messages.push_back(m.text); details.push_back(m.detail); },
                  [this](const Message& m, int code) {
                    messages.push_back(m.text);
                    details.push_back(m.detail);
                    exitCode = code;
                    throw ProcessEnded{code};
                  }) {}

  // The hooks point at this object: it stays where it was made.
  RecordingReporter(const RecordingReporter&) = delete;
  RecordingReporter& operator=(const RecordingReporter&) = delete;

  const Reporter& reporter() const { return reporter_; }
  operator const Reporter&() const { return reporter_; }  // NOLINT: fixture convenience

  std::vector<std::string> messages;
  std::vector<std::string> details;
  int exitCode = -1;  // -1: the process was not ended

 private:
  Reporter reporter_;
};

}  // namespace quillon::test
