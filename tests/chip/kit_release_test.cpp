// The device goes back to its driver only when a front end asks for it,
// once, after the close; the panel and quillonctl never ask.

#include <gtest/gtest.h>

#include "chip/kit.h"
#include "tests/support/recording_driver.h"

namespace quillon::test {
namespace {

TEST(KitRelease, ClosesTheDeviceOnceAndOnlyWhenAsked) {
  RecordingDriver driver;
  ManualClock clock;
  Kit kit(driver, clock);
  ASSERT_TRUE(kit.Open().Succeeded());
  ASSERT_TRUE(kit.Close().Succeeded());
  EXPECT_EQ(driver.Count("FT_Close"), 0) << "the close shuts the link down but keeps the device";

  const Outcome<FT_STATUS> released = kit.ReleaseDevice();
  EXPECT_TRUE(released.Succeeded());
  EXPECT_EQ(driver.Count("FT_Close"), 1);
  EXPECT_TRUE(kit.ReleaseDevice().Succeeded());
  EXPECT_EQ(driver.Count("FT_Close"), 1) << "once";
}

TEST(KitRelease, ADeviceThatWasNeverOpenedIsNotClosedAndOneThatRefusesSaysSo) {
  RecordingDriver never;
  never.failAlways["FT_Open"] = FT_DEVICE_NOT_FOUND;
  ManualClock clock;
  Kit unopened(never, clock);
  EXPECT_EQ(unopened.Open().result, Result::NotOpened);
  EXPECT_TRUE(unopened.ReleaseDevice().Succeeded());
  EXPECT_EQ(never.Count("FT_Close"), 0);

  RecordingDriver pulled;
  pulled.failAlways["FT_Close"] = FT_IO_ERROR;
  Kit kit(pulled, clock);
  ASSERT_TRUE(kit.Open().Succeeded());
  kit.Close();
  const Outcome<FT_STATUS> released = kit.ReleaseDevice();
  EXPECT_EQ(released.result, Result::BusRefused);
  EXPECT_EQ(released.value, FT_IO_ERROR);
}

}  // namespace
}  // namespace quillon::test
