// How the panel shows messages without a window, and each message of an
// operation once with how often it came.

#include "app/reporter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

TEST(Reporter, ShowsEachMessageOfAnOperationOnceWithItsCount) {
  std::vector<Message> shown;
  const Reporter reporter([&shown](const Message& m) { shown.push_back(m); });
  Notices notices;
  notices.Add("Could not enable Bit-Bang mode.");
  notices.Add(Message{"Error: Could not open a device", "Plug the kit in."});
  notices.Add("Could not enable Bit-Bang mode.");
  notices.Add(Message{"Error: Could not open a device", "Plug the kit in."});
  notices.Add("Error writing data to target.");
  reporter.Show(notices);
  const std::vector<Message> expected = {
      {"Could not enable Bit-Bang mode.", "This happened 2 times during this operation."},
      {"Error: Could not open a device", "Plug the kit in.\n\nThis happened 2 times during this operation."},
      {"Error writing data to target.", ""},
  };
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace quillon::app
