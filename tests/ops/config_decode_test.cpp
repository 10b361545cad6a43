#include "chip/config_decode.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

struct CounterCase {
  const char* bits;
  const char* counter;
};

TEST(ConfigDecode, EveryCounterCodeHasItsText) {
  const CounterCase cases[] = {
      {"00000000", "   1"}, {"10000000", "  10"}, {"01000000", " 100"}, {"11000000", "  1K"},
      {"00100000", " 10K"}, {"10100000", "100K"}, {"01100000", "  1M"}, {"11100000", "   0"},
  };
  for (const CounterCase& c : cases) {
    EXPECT_EQ(DecodeConfig(c.bits).CounterText, c.counter) << c.bits;
  }
}

TEST(ConfigDecode, ModeBitsAndPartTypeKeepTheirBlanks) {
  const ConfigReadout clear = DecodeConfig("00000000");
  EXPECT_EQ(clear.PartTypeText, "ZT7410 ");
  EXPECT_EQ(clear.OpModeText, "Astable");
  EXPECT_EQ(clear.PowerModeText, "Micro");
  EXPECT_EQ(clear.TripLevelText, "Standard");
  EXPECT_FALSE(clear.HasInternalCap);

  const ConfigReadout set = DecodeConfig("00011101");
  EXPECT_EQ(set.PartTypeText, "ZT7410C");
  EXPECT_EQ(set.OpModeText, "Mono   ");
  EXPECT_EQ(set.PowerModeText, "Low  ");
  EXPECT_EQ(set.TripLevelText, "Low Volt");
  EXPECT_TRUE(set.HasInternalCap);
}

TEST(ConfigDecode, ShortOrEmptyTextReadsAsClearBits) {
  const ConfigReadout r = DecodeConfig("");
  EXPECT_EQ(r.PartTypeText, "ZT7410 ");
  EXPECT_EQ(r.CounterText, "   1");
}

}  // namespace
}  // namespace quillon
