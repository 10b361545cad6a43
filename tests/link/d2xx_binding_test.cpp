// The binding at the driver seam, with drivers that load nothing.

#include "link/d2xx_binding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/link/guarded_calls.h"
#include "tests/support/recording_driver.h"

namespace quillon::test {
namespace {

using Texts = std::vector<std::string>;

TEST(D2xxBindingTest, BeforeAnyLoadEveryGuardedCallNotesAndReturns1) {
  D2xxBinding binding;
  for (const GuardedCall& g : GuardedCalls()) {
    SCOPED_TRACE(g.entry);
    Notices notices;
    EXPECT_EQ(g.call(binding, notices), 1u);
    EXPECT_EQ(notices.Texts(), Texts{g.unboundMessage});
  }
  EXPECT_EQ(binding.DeviceHandle(), nullptr);
}

TEST(D2xxBindingTest, RefusedLoadNotesTheDriversMessageAndBindsNothing) {
  RecordingDriver driver;
  driver.loadFails = true;
  D2xxBinding binding;
  Notices notices;
  EXPECT_FALSE(binding.LoadD2xx(driver, notices));
  EXPECT_EQ(notices.Texts(), Texts{"recording driver: load refused"});
  EXPECT_EQ(binding.LibraryHandle(), nullptr);
  EXPECT_EQ(Bound(binding), (std::array<bool, 10>{}));
}

// A driver that offers everything but FT_Close: the entry points after the
// gap stay unbound although offered, and are never called.
TEST(D2xxBindingTest, EntryPointsAfterAGapAreNeverCalled) {
  RecordingDriver driver;
  driver.missing = {"FT_Close"};
  D2xxBinding binding;
  Notices notices;
  EXPECT_FALSE(binding.LoadD2xx(driver, notices));
  EXPECT_EQ(notices.Texts(), Texts{"Error: Can't Find FT_Close"});
  EXPECT_EQ(Bound(binding), (std::array<bool, 10>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_NE(binding.LibraryHandle(), nullptr);

  Notices calls;
  EXPECT_EQ(binding.D2xxOpen(0, calls), FT_OK);
  EXPECT_EQ(binding.D2xxPurge(FT_PURGE_RX, calls), 1u);
  EXPECT_EQ(binding.D2xxSetBitMode(0xF7, 0xFF, calls), 1u);
  UCHAR pins = 0x5A;
  EXPECT_EQ(binding.D2xxGetBitMode(&pins, calls), 1u);
  EXPECT_EQ(pins, 0x5A);
  EXPECT_EQ(calls.Texts(), (Texts{"FT_Purge is not valid!", "FT_SetBitMode is not valid!", "FT_GetBitMode is not valid!"}));
  EXPECT_EQ(driver.Count("FT_Purge") + driver.Count("FT_SetBitMode") + driver.Count("FT_GetBitMode"), 0);
  EXPECT_EQ(driver.Count("FT_Open"), 1);
}

// The same unbound call twice in one operation is one message, counted twice.
TEST(D2xxBindingTest, AnUnboundCallRepeatedCountsItsMessage) {
  D2xxBinding binding;
  Notices notices;
  for (int i = 0; i < 3; ++i) binding.D2xxSetBitMode(0xF7, 0xFF, notices);
  ASSERT_EQ(notices.List().size(), 1u);
  EXPECT_EQ(notices.List()[0].message.text, "FT_SetBitMode is not valid!");
  EXPECT_EQ(notices.List()[0].count, 3);
}

}  // namespace
}  // namespace quillon::test
