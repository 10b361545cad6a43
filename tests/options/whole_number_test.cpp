// The one number parser of every option and key.

#include "options/whole_number.h"

#include <gtest/gtest.h>

#include <string>

#include "options/option_ranges.h"

namespace quillon {
namespace {

struct NumberCase {
  std::string text;
  bool ok;
  long long value;
};

TEST(WholeNumbers, AreDecimalOrHexWithTheWholeTextTheNumber) {
  const NumberCase cases[] = {
      {"0", true, 0},
      {"-12", true, -12},
      {"+12", true, 12},
      {"007", true, 7},
      {"0x2D", true, 45},
      {"0X2d", true, 45},
      {"-0x10", true, -16},
      {"+0x7F", true, 127},
      {"00000000000000000001", true, 1},  // 20 characters: the longest taken
      {"9223372036854775807", true, 9223372036854775807LL},
      {"000000000000000000001", false, 0},  // 21
      {"9223372036854775808", false, 0},    // does not fit
      {"", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"0x", false, 0},
      {"x10", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"\t1", false, 0},
      {"1\n", false, 0},
      {"1.5", false, 0},
      {"1e3", false, 0},
      {"--1", false, 0},
      {"+-1", false, 0},
      {"0x-1", false, 0},
      {"0x+1", false, 0},
      {"0x 1", false, 0},
      {"0x0x1", false, 0},
      {"12abc", false, 0},
      {"0b101", false, 0},
  };
  for (const NumberCase& c : cases) {
    long long value = -99;
    EXPECT_EQ(ParseWholeNumber(c.text, value), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(value, c.ok ? c.value : -99) << "'" << c.text << "': a refused text leaves the value";
  }
}

TEST(WholeNumbers, WithinARangeOrSayingWhichRange) {
  constexpr NumberRange range{"trim", -127, 127};
  long long value = 0;
  EXPECT_TRUE(ParseNumberIn("-127", range, value));
  EXPECT_EQ(value, -127);
  EXPECT_TRUE(ParseNumberIn("0x7F", range, value));
  EXPECT_EQ(value, 127);
  EXPECT_FALSE(ParseNumberIn("128", range, value));
  EXPECT_FALSE(ParseNumberIn("-0x80", range, value));
  EXPECT_EQ(value, 127);
  EXPECT_EQ(NotANumberIn("300", range), "'300' is not a whole number from -127 to 127");
  EXPECT_EQ(NotANumberIn(" 1", kIndexRange), "' 1' is not a whole number from 0 to 255");
}

}  // namespace
}  // namespace quillon
