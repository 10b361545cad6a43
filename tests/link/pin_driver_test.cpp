#include "link/pin_driver.h"

#include <gtest/gtest.h>

#include "tests/support/recording_driver.h"
#include "tests/support/recording_reporter.h"

namespace quillon::test {
namespace {

// A pin driver bound to a recording driver, the device opened.
struct PinFixture : ::testing::Test {
  RecordingReporter messages;
  RecordingDriver driver;
  ManualClock clock;
  D2xx d2xx{messages};
  PinDriver pins{d2xx, messages, clock};

  void SetUp() override {
    ASSERT_EQ(d2xx.LoadD2xx(driver), 0);
    ASSERT_EQ(d2xx.D2xxOpen(0), FT_OK);
    driver.calls.clear();
  }
};

TEST_F(PinFixture, FirstLinkStartWritesTheIdleSequence) {
  EXPECT_EQ(pins.LinkStart(), 0);
  EXPECT_EQ(driver.Writes(), (std::vector<std::uint8_t>{0x00, 0x80, 0x80, 0x00, 0x00, 0x80, 0x80, 0x00}));
  EXPECT_EQ(driver.Count("FT_SetBitMode"), 5);
  for (const Call& c : driver.calls) {
    if (c.name == "FT_SetBitMode") {
      EXPECT_EQ(c.a, 0xF7u);
      EXPECT_EQ(c.b, 0xFFu);
    }
  }
  EXPECT_EQ(clock.SleptMs(), 50);
  EXPECT_EQ(pins.PinLatch, 0x00);
  EXPECT_EQ(pins.Levels.PacingLevel, 0);
  EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
}  // namespace quillon::test
