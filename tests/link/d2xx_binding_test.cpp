// The binding at the driver seam, with drivers that load nothing.

#include "link/d2xx_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/link/guarded_calls.h"
#include "tests/support/recording_driver.h"
#include "tests/support/recording_reporter.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;

TEST(D2xxBindingTest, BeforeAnyLoadEveryGuardedCallReportsAndReturns1) {
  RecordingReporter messages;
  D2xx d2xx{messages};
  for (const GuardedCall& g : GuardedCalls()) {
    SCOPED_TRACE(g.entry);
    messages.messages.clear();
    EXPECT_EQ(g.call(d2xx), 1u);
    EXPECT_EQ(messages.messages, Strings{g.unboundMessage});
  }
  EXPECT_EQ(d2xx.DeviceHandle, nullptr);
}

TEST(D2xxBindingTest, RefusedLoadShowsTheDriversMessageAndBindsNothing) {
  RecordingReporter messages;
  RecordingDriver driver;
  driver.loadFails = true;
  D2xx d2xx{messages};
  EXPECT_EQ(d2xx.LoadD2xx(driver), 1);
  EXPECT_EQ(messages.messages, Strings{"recording driver: load refused"});
  EXPECT_EQ(d2xx.Binding.LibraryHandle, nullptr);
  EXPECT_EQ(Bound(d2xx.Binding), (std::array<bool, 10>{}));
}

// A driver that offers everything but FT_Close: the entry points after the
// gap stay unbound although offered, and are never called.
TEST(D2xxBindingTest, EntryPointsAfterAGapAreNeverCalled) {
  RecordingReporter messages;
  RecordingDriver driver;
  driver.missing = {"FT_Close"};
  D2xx d2xx{messages};
  EXPECT_EQ(d2xx.LoadD2xx(driver), 1);
  EXPECT_EQ(messages.messages, Strings{"Error: Can't Find FT_Close"});
  EXPECT_EQ(Bound(d2xx.Binding), (std::array<bool, 10>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_NE(d2xx.Binding.LibraryHandle, nullptr);

  EXPECT_EQ(d2xx.D2xxOpen(0), FT_OK);
  EXPECT_EQ(d2xx.D2xxPurge(FT_PURGE_RX), 1u);
  EXPECT_EQ(d2xx.D2xxSetBitMode(0xF7, 0xFF), 1u);
  UCHAR pins = 0x5A;
  EXPECT_EQ(d2xx.D2xxGetBitMode(&pins), 1u);
  EXPECT_EQ(pins, 0x5A);
  EXPECT_EQ(driver.Count("FT_Purge") + driver.Count("FT_SetBitMode") + driver.Count("FT_GetBitMode"), 0);
  EXPECT_EQ(driver.Count("FT_Open"), 1);
}

}  // namespace
}  // namespace quillon::test
