// How the panel shows messages without a window.

#include "app/reporter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillon::app {
namespace {

TEST(ReporterDeathTest, DefaultShowWritesToStderrAndReturns) {
  EXPECT_EXIT(
      {
        Reporter().Show("Could not enable Bit-Bang mode.");
        Reporter().Show(Message{"Out of order.", "Try again."});
        std::fputs("returned\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^Could not enable Bit-Bang mode\\.\nOut of order\\.\nTry again\\.\nreturned\n$");
}

TEST(ReporterDeathTest, AnEmptyHookFallsBackToStderr) {
  const Reporter reporter{Reporter::ShowFn{}};
  EXPECT_EXIT(
      {
        reporter.Show("shown");
        std::exit(4);
      },
      ::testing::ExitedWithCode(4), "^shown\n$");
}

}  // namespace
}  // namespace quillon::app
