// Runs random fault plans on the simulated kit and prints the figures:
//   fault_plans [count [first-seed]]     (20000 plans from seed 1 by default)
// Lists the first violations and exits 1 when any invariant broke.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fault_plans/fault_plan_run.h"

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
  const std::uint64_t first = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  if (count <= 0) {
    std::fprintf(stderr, "usage: %s [count [first-seed]]\n", argv[0]);
    return 2;
  }
  long long busCalls = 0, operations = 0, injected = 0, writeFailures = 0, violations = 0, plansWithFailures = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    const quillon::test::PlanRun run = quillon::test::RunFaultPlan(first + static_cast<std::uint64_t>(i));
    operations += run.operations;
    busCalls += run.busCalls;
    injected += run.injected;
    writeFailures += run.writeFailures;
    plansWithFailures += run.injected > 0;
    for (const std::string& v : run.violations) {
      if (++violations <= 20) std::printf("violation: %s\n", v.c_str());
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("plans %ld (seeds %llu..%llu), operations %lld\n", count, static_cast<unsigned long long>(first),
              static_cast<unsigned long long>(first + static_cast<std::uint64_t>(count) - 1), operations);
  std::printf("bus calls that reached the board %lld\n", busCalls);
  std::printf("failures injected %lld (failed writes %lld), plans with a failure %lld\n", injected, writeFailures,
              plansWithFailures);
  std::printf("invariant violations %lld\n", violations);
  std::printf("time %.2f s\n", seconds);
  return violations == 0 ? 0 : 1;
}
