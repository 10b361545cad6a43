#include "chip/bit_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace quillon {
namespace {

struct LowByteCase {
  std::int32_t value;
  const char* firstEight;
};

TEST(BitString, FirstEightCharactersHoldBitsZeroToSeven) {
  const LowByteCase cases[] = {
      {0, "00000000"}, {1, "10000000"}, {2, "01000000"}, {127, "11111110"},
      {254, "01111111"}, {300, "00110100"}, {-1, "11111111"}, {-127, "10000001"},
  };
  for (const auto& c : cases) {
    const std::string text = ToBitString(c.value);
    EXPECT_EQ(text.size(), 32u) << c.value;
    EXPECT_EQ(text.substr(0, 8), c.firstEight) << c.value;
  }
}

TEST(BitString, WholePatternOfTheExtremes) {
  EXPECT_EQ(ToBitString(-1), std::string(32, '1'));
  EXPECT_EQ(ToBitString(INT_MIN), std::string(31, '0') + "1");
  EXPECT_EQ(ToBitString(INT_MAX), std::string(31, '1') + "0");
}

struct FromCase {
  std::string text;
  int value;
};

TEST(BitString, FromBitStringReadsCharacterIAsBitI) {
  const FromCase cases[] = {
      {"", 0},
      {"10000000", 1},
      {"00000001", 128},
      {"11000001", 131},
      {"1", 1},
      {"1x1?", 5},  // anything but '1' is a clear bit
      {std::string(32, '1'), -1},
      {std::string(31, '0') + "1", INT_MIN},
      // Past index 31 there is no bit left; a longer text must not overflow.
      {"1" + std::string(40, '0') + "1", 1},
      {std::string(64, '1'), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FromBitString(c.text), c.value) << '"' << c.text << '"';
}

TEST(BitString, RoundTripKeepsEveryPattern) {
  for (std::int32_t v : {0, 1, 44, 131, 255, 256, -1, -128, 0x12345678, INT_MIN, INT_MAX}) {
    EXPECT_EQ(FromBitString(ToBitString(v)), v);
  }
}

}  // namespace
}  // namespace quillon
