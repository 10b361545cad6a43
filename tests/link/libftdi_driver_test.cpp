// The libftdi driver with no board attached: it binds, it fails to open
// with libftdi's own account of why, and nothing hangs or crashes after.

#include "link/libftdi_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chip/kit.h"
#include "link/pin_driver.h"
#include "tests/link/guarded_calls.h"
#include "tests/support/recording_reporter.h"

namespace quillon::test {
namespace {

struct LibftdiTest : ::testing::Test {
  std::unique_ptr<Driver> driver = MakeLibftdiDriver();
  RecordingReporter messages;
  D2xx d2xx{messages};

  void SetUp() override {
    if (!LibftdiBuiltIn()) GTEST_SKIP() << "built without libftdi1";
    ASSERT_NE(driver, nullptr);
  }
};

TEST_F(LibftdiTest, BindsAllTenEntryPoints) {
  EXPECT_EQ(driver->Name(), "libftdi");
  EXPECT_EQ(d2xx.LoadD2xx(*driver), 0);
  EXPECT_NE(d2xx.Binding.LibraryHandle, nullptr);
  EXPECT_EQ(Bound(d2xx.Binding), (std::array<bool, 10>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(LibftdiTest, OpenWithoutABoardFailsWithLibftdisReason) {
  ASSERT_EQ(d2xx.LoadD2xx(*driver), 0);
  EXPECT_NE(d2xx.D2xxOpen(0), FT_OK);
  EXPECT_EQ(d2xx.DeviceHandle, nullptr);
  const DriverError error = driver->LastError();
  EXPECT_LT(error.code, 0);  // libftdi's codes are negative
  EXPECT_FALSE(error.text.empty());
  // A second attempt fails the same way.
  EXPECT_NE(d2xx.D2xxOpen(0), FT_OK);
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(LibftdiTest, CallsOnTheUnopenedHandleFail) {
  ASSERT_EQ(d2xx.LoadD2xx(*driver), 0);
  ASSERT_NE(d2xx.D2xxOpen(0), FT_OK);
  for (const GuardedCall& g : GuardedCalls()) {
    SCOPED_TRACE(g.entry);
    EXPECT_NE(g.call(d2xx), FT_OK);
  }
  const D2xxBinding& b = d2xx.Binding;
  UCHAR buffer[4] = {};
  DWORD count = 99;
  EXPECT_NE(b.FT_Read(nullptr, buffer, sizeof buffer, &count), FT_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_NE(b.FT_Close(nullptr), FT_OK);
  EXPECT_NE(b.FT_ResetDevice(nullptr), FT_OK);
  FT_HANDLE handle = nullptr;
  EXPECT_NE(b.FT_OpenEx(nullptr, 0, &handle), FT_OK);
  EXPECT_NE(b.FT_ListDevices(nullptr, nullptr, 0), FT_OK);
  EXPECT_TRUE(messages.messages.empty());
}

// As at start-up without a board: the first write of LinkStart ends the
// link, with libftdi's own words for why.
TEST_F(LibftdiTest, LinkStartWithoutABoardEndsTheLink) {
  ManualClock clock;
  Kit kit(*driver, messages, clock);
  ASSERT_TRUE(kit.Bind());
  ASSERT_NE(kit.OpenDevice(), FT_OK);
  EXPECT_FALSE(kit.StartLink());
  EXPECT_TRUE(kit.LinkFailed());
  EXPECT_EQ(kit.Failure().message, "Error writing data to target.");
  EXPECT_FALSE(kit.Failure().driver.text.empty());
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(clock.SleptMs(), 0);
}

}  // namespace
}  // namespace quillon::test
