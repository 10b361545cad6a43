#pragma once
// Runs a program as a user would and keeps what it printed and its exit
// code, for tests of the real executable.

#include <string>
#include <vector>

namespace quillon::test {

struct ProgramRun {
  int exitCode = -1;  // -1: it did not end normally
  std::string out;
  std::string err;
};

// args excludes the program; env holds extra NAME=VALUE entries.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});

}  // namespace quillon::test
