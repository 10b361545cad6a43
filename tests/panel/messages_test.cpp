// What the user is told: each message of an operation once, in the order
// it came, with how often in its detail; after a failed bus write the
// message, then the end of the process with exit code 1 and no bus call
// after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_messages.h"
#include "tests/panel/panel_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;

TEST(PanelMessages, EachMessageOnceInOrderWithItsCountInTheDetail) {
  Notices notices;
  notices.Add("Could not enable Bit-Bang mode.");
  notices.Add(Message{"Error: Could not open a device", "Plug the kit in."});
  notices.Add("Could not enable Bit-Bang mode.");
  notices.Add(Message{"Error: Could not open a device", "Plug the kit in."});
  notices.Add(Message{"Error: Could not open a device", "Plug the kit in."});
  notices.Add("Error writing data to target.");
  const std::vector<Message> expected = {
      {"Could not enable Bit-Bang mode.", "This happened 2 times during this operation."},
      {"Error: Could not open a device", "Plug the kit in.\n\nThis happened 3 times during this operation."},
      {"Error writing data to target.", ""},
  };
  EXPECT_EQ(MessagesToShow(notices), expected);
  EXPECT_TRUE(MessagesToShow(Notices{}).empty());
}

using Messages = SimPanel;

// A bus that refuses every bit-mode change: each operation (the start-up
// among them) shows the message once, with how often it came.
TEST_F(Messages, EachOperationShowsItsMessagesOnceWithTheirCount) {
  Start({.faults = {.bitModes = {.always = true}}});
  ASSERT_EQ(window.Texts(), Strings{"Could not enable Bit-Bang mode."});
  EXPECT_EQ(window.messages[0].detail, "This happened 5 times during this operation.");
  window.messages.clear();
  Click(IDC_POWER_ON);
  Click(IDC_PROGRAM_DEVICE);
  ASSERT_EQ(window.Texts(), (Strings{"Could not enable Bit-Bang mode.", "Could not enable Bit-Bang mode."}));
  EXPECT_EQ(window.messages[0].detail, "");  // the supply's one pacing step: once
  const std::string& detail = window.messages[1].detail;
  ASSERT_EQ(detail.rfind("This happened ", 0), 0u) << detail;
  const int times = std::stoi(detail.substr(14));
  EXPECT_GT(times, 200);
  EXPECT_EQ(detail, "This happened " + std::to_string(times) + " times during this operation.");
  EXPECT_EQ(window.exitCode, -1);  // a refused call is no reason to end
}

using FailedWrite = DriverPanel;

TEST_F(FailedWrite, TheMessageThenExitCode1AndNoBusCallAfter) {
  // The 8 writes of the start-up, the 2 of the supply, then Read Device's
  // fifth write fails.
  driver.failAt["FT_Write"][15] = FT_IO_ERROR;
  Start();
  Click(IDC_POWER_ON);
  window.log.clear();
  EXPECT_THROW(panel->OnClicked(IDC_READ_DEVICE), ProcessEnded);
  EXPECT_EQ(window.exitCode, 1);
  EXPECT_EQ(window.Texts(), Strings{"Error writing data to target."});
  // The wait cursor ends, nothing is shown of the read, the message, the end.
  EXPECT_EQ(window.log, (Strings{"cursor on", "cursor off", "message Error writing data to target.", "exit 1"}));
  const std::size_t calls = driver.calls.size();
  EXPECT_EQ(driver.calls.back().name, "FT_Write");

  // The window's teardown reaches nothing either, and ends again.
  EXPECT_THROW(panel->PostNcDestroy(), ProcessEnded);
  EXPECT_EQ(driver.calls.size(), calls);
  EXPECT_EQ(window.Texts(), Strings{"Error writing data to target."});
}

}  // namespace
}  // namespace quillon::test
