#pragma once
// Random fault plans on the simulated kit: a seed makes a kit (part,
// register contents), a board-level fault plan (writes, bit-mode settings
// and pin reads failing by chance or at a given call) and a few user
// operations, run through a Kit on a manual clock. After each operation its
// outcome is held against what the board did:
//   - a failed write: the operation says LinkFailed, its failure reads
//     "Error writing data to target." (its message once), and no bus call
//     follows; every later operation says LinkFailed with nothing to tell;
//   - each register holds its old value or the one being programmed;
//   - the refused bit-mode settings and pin reads: counted as many as the
//     board refused, each kind's message once with that count, and the
//     result BusRefused, never Done;
//   - besides, at most the operation's own verdict, and Done only with
//     nothing to tell.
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
