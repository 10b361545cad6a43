/*
 * Checks three trim helpers: reading typed text, formatting for a field, and stepping a value by a
 * spin control. Typed text with no leading number gives back the previous value, and numbers
 * beyond -127 to 127 are clamped. The table loops use EXPECT, so a bad row does not hide later
 * ones.
 */
#include "chip/trim_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

struct ParseCase {
  std::string typed;
  int expected;  // with 5 as the previous value
};

TEST(TrimText, ParsesLikePercentDAndClamps) {
  const ParseCase cases[] = {
      {"200", 127},          {"-300", -127},         {"12abc", 12},
      {"abc", 5},            {"", 5},                {"   ", 5},
      {"+", 5},              {"-", 5},               {"  -17", -17},
      {"+7", 7},             {"0x10", 0},            {"127", 127},
      {"-127", -127},        {"99999999999", 127},   {"-99999999999", -127},
      {std::string(5000, '9'), 127},                 {"-" + std::string(5000, '9'), -127},
      {std::string(5000, 'x'), 5},                   {"1 2", 1},
  };
  for (const ParseCase& c : cases) {
    // Prints at most 20 characters, since some rows hold 5000.
    EXPECT_EQ(ParseTrimEntry(c.typed, 5), c.expected) << '"' << c.typed.substr(0, 20) << '"';
  }
}

TEST(TrimText, FormatsRightAlignedInFour) {
  EXPECT_EQ(FormatTrim(0), "   0");
  EXPECT_EQ(FormatTrim(12), "  12");
  EXPECT_EQ(FormatTrim(127), " 127");
  EXPECT_EQ(FormatTrim(-127), "-127");
  // Formatting does not clamp: 128 is shown as it is.
  EXPECT_EQ(FormatTrim(128), " 128");
}

struct StepCase {
  // Only delta's sign matters: value 0, delta 30, step 10 gives 10.
  int value, delta, step, expected;
};

TEST(TrimText, SpinStepsCountOnlyTheSignAndStopAtTheLimits) {
  const StepCase cases[] = {
      {120, 1, 10, 127}, {-120, -1, 10, -127}, {127, 1, 1, 127}, {-127, -5, 1, -127},
      {0, 0, 1, -1},     {0, 30, 10, 10},      {0, -30, 1, -1},
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(StepTrim(c.value, c.delta, c.step), c.expected)
        << c.value << " delta " << c.delta << " step " << c.step;
  }
}

}  // namespace
}  // namespace quillon
