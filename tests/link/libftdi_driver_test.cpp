// The libftdi driver with no board attached: it binds, it fails to open
// with libftdi's own account of why, and nothing hangs or crashes after.

#include "link/libftdi_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chip/kit.h"
#include "link/pin_driver.h"
#include "tests/link/guarded_calls.h"

namespace quillon::test {
namespace {

struct LibftdiTest : ::testing::Test {
  std::unique_ptr<Driver> driver = MakeLibftdiDriver();
  D2xxBinding d2xx;
  Notices messages;  // what the binding's calls noted

  void SetUp() override {
    if (!LibftdiBuiltIn()) GTEST_SKIP() << "built without libftdi1";
    ASSERT_NE(driver, nullptr);
  }
};

TEST_F(LibftdiTest, BindsAllTenEntryPoints) {
  EXPECT_EQ(driver->Name(), "libftdi");
  EXPECT_TRUE(d2xx.LoadD2xx(*driver, messages));
  EXPECT_NE(d2xx.LibraryHandle(), nullptr);
  EXPECT_EQ(Bound(d2xx), (std::array<bool, 10>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(messages.Empty());
}

TEST_F(LibftdiTest, OpenWithoutABoardFailsWithLibftdisReason) {
  ASSERT_TRUE(d2xx.LoadD2xx(*driver, messages));
  EXPECT_NE(d2xx.D2xxOpen(0, messages), FT_OK);
  EXPECT_EQ(d2xx.DeviceHandle(), nullptr);
  const DriverError error = driver->LastError();
  EXPECT_LT(error.code, 0);  // libftdi's codes are negative
  EXPECT_FALSE(error.text.empty());
  // A second attempt fails the same way.
  EXPECT_NE(d2xx.D2xxOpen(0, messages), FT_OK);
  EXPECT_TRUE(messages.Empty());
}

TEST_F(LibftdiTest, CallsOnTheUnopenedHandleFail) {
  ASSERT_TRUE(d2xx.LoadD2xx(*driver, messages));
  ASSERT_NE(d2xx.D2xxOpen(0, messages), FT_OK);
  for (const GuardedCall& g : GuardedCalls()) {
    SCOPED_TRACE(g.entry);
    EXPECT_NE(g.call(d2xx, messages), FT_OK);
  }
  const EntryPoints& b = d2xx.Entries();
  UCHAR buffer[4] = {};
  DWORD count = 99;
  EXPECT_NE(b.FT_Read(nullptr, buffer, sizeof buffer, &count), FT_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_NE(b.FT_Close(nullptr), FT_OK);
  EXPECT_NE(b.FT_ResetDevice(nullptr), FT_OK);
  FT_HANDLE handle = nullptr;
  EXPECT_NE(b.FT_OpenEx(nullptr, 0, &handle), FT_OK);
  EXPECT_NE(b.FT_ListDevices(nullptr, nullptr, 0), FT_OK);
  EXPECT_TRUE(messages.Empty());
}

// As at start-up without a board: the first write of LinkStart ends the
// link, with libftdi's own words for why.
TEST_F(LibftdiTest, LinkStartWithoutABoardEndsTheLink) {
  ManualClock clock;
  Kit kit(*driver, clock);
  ASSERT_TRUE(kit.Bind().Succeeded());
  ASSERT_NE(kit.OpenDevice().value, FT_OK);
  const Outcome<> start = kit.StartLink();
  EXPECT_EQ(start.result, Result::LinkFailed);
  EXPECT_TRUE(kit.LinkFailed());
  ASSERT_TRUE(start.linkFailure.has_value());
  EXPECT_EQ(start.linkFailure->message, "Error writing data to target.");
  EXPECT_FALSE(start.linkFailure->driver.text.empty());
  EXPECT_EQ(start.notices.Texts(), std::vector<std::string>{"Error writing data to target."});
  EXPECT_EQ(clock.SleptMs(), 0);
}

}  // namespace
}  // namespace quillon::test
