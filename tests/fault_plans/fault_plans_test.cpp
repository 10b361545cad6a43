// A few hundred random fault plans over every operation on the simulated
// kit; tests/fault_plans/fault_plan_run.h lists the invariants. The tool
// fault_plans runs thousands by hand.

#include <gtest/gtest.h>

#include "tests/fault_plans/fault_plan_run.h"

namespace quillon::test {
namespace {

TEST(FaultPlans, EveryInvariantHoldsUnderRandomPlans) {
  constexpr int kPlans = 300;
  int operations = 0, injected = 0, writeFailures = 0, violations = 0;
  for (std::uint64_t seed = 1; seed <= kPlans; ++seed) {
    const PlanRun run = RunFaultPlan(seed);
    operations += run.operations;
    injected += run.injected;
    writeFailures += run.writeFailures;
    for (const std::string& v : run.violations) {
      if (++violations <= 20) ADD_FAILURE() << v;
    }
  }
  EXPECT_EQ(violations, 0);
  // The plans must bite: many failures, and a failed write in a good share.
  EXPECT_GT(injected, 10 * kPlans);
  EXPECT_GT(writeFailures, kPlans / 5);
  EXPECT_GT(operations, 5 * kPlans);
}

TEST(FaultPlans, ASeedAlwaysMakesTheSameRun) {
  const PlanRun a = RunFaultPlan(77), b = RunFaultPlan(77);
  EXPECT_EQ(a.operations, b.operations);
  EXPECT_EQ(a.injected, b.injected);
  EXPECT_EQ(a.writeFailures, b.writeFailures);
}

}  // namespace
}  // namespace quillon::test
