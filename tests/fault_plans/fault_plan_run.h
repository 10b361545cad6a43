#pragma once
// Random fault plans on the simulated kit: a seed makes a kit (part,
// register contents), a board-level fault plan (writes, bit-mode settings
// and pin reads failing by chance or at a given call) and a few user
// operations, run through a Kit on a manual clock. After each operation the
// invariants of a failing bus are checked:
//   - a failed write: the operation says LinkFailed, the session's failure
//     reads "Error writing data to target.", and no bus call follows;
//   - each register holds its old value or the one being programmed;
//   - one message per failed bit-mode setting or pin read, and the
//     operation's count of failed bus calls says as many.
// The ordinary test runs a few hundred plans; fault_plans runs any number.

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::test {

struct PlanRun {
  int operations = 0;     // operations run, opening and closing the kit included
  int injected = 0;       // failures the plan injected
  int writeFailures = 0;  // of them, failed writes (at most one per plan)
  long long busCalls = 0;  // writes, bit-mode settings and pin reads that reached the board
  std::vector<std::string> violations;  // one line each: seed, operation, what broke
};

// Everything a plan does follows from its seed.
PlanRun RunFaultPlan(std::uint64_t seed);

}  // namespace quillon::test
