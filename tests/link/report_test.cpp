// The reporter's defaults for a process without a window.

#include "link/report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace quillon {
namespace {

TEST(ReporterDeathTest, DefaultFatalWritesTheMessageToStderrAndExitsWithTheCode) {
  EXPECT_EXIT(Reporter().Fatal("Error writing data to target.", 1), ::testing::ExitedWithCode(1),
              "^Error writing data to target\\.\n$");
  EXPECT_EXIT(Reporter().Fatal(Message{"Out of order.", "Try again."}, 3), ::testing::ExitedWithCode(3),
              "^Out of order\\.\nTry again\\.\n$");
}

TEST(ReporterDeathTest, EmptyHooksFallBackToStderr) {
  const Reporter reporter{Reporter::ShowFn{}, Reporter::FatalFn{}};
  EXPECT_EXIT(
      {
        reporter.Show("shown");
        reporter.Fatal("fatal", 4);
      },
      ::testing::ExitedWithCode(4), "^shown\nfatal\n$");
}

// A fatal hook that returns must not let the caller go on.
TEST(ReporterDeathTest, FatalEndsTheProcessEvenWhenItsHookReturns) {
  const Reporter reporter{[](const Message&) {}, [](const Message&, int) { std::fputs("hook\n", stderr); }};
  EXPECT_EXIT(reporter.Fatal("ignored", 5), ::testing::ExitedWithCode(5), "^hook\n$");
}

TEST(ReporterDeathTest, DefaultShowWritesToStderrAndReturns) {
  EXPECT_EXIT(
      {
        Reporter().Show("Could not enable Bit-Bang mode.");
        std::fputs("returned\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^Could not enable Bit-Bang mode\\.\nreturned\n$");
}

}  // namespace
}  // namespace quillon
