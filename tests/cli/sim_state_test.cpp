// The simulated kit's state file as text: what loads, and what is refused
// with a reason rather than wrapped or converted out of range.

#include "link/printable_text.h"
#include "options/sim_state.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon::cli {
namespace {

TEST(SimStateFile, LoadsThePartAndBothRegisters) {
  const SimStateLoad load =
      ParseSimState(R"({"part": "zt7410", "config": 131, "trim_code": 139, "bus_writes": 412})", "chip.json: ");
  ASSERT_TRUE(load.state) << load.error;
  EXPECT_EQ(load.state->part, ChipPart::ZT7410);
  EXPECT_EQ(load.state->config, 0x03);  // bit 7 follows the part
  EXPECT_EQ(load.state->trimCode, 139);
}

TEST(SimStateFile, RefusesValuesOutsideAByte) {
  struct Case {
    std::string config;
    std::string error;
  };
  const std::string range = "chip.json: \"config\" and \"trim_code\" must be 0..255";
  const Case cases[] = {
      {"256", range},  {"-1", range}, {"4294967297", range}, {"18446744073709551615", range},
      {"1e300", range}, {"1.5", range}, {"\"5\"", range},
  };
  for (const Case& c : cases) {
    const SimStateLoad load =
        ParseSimState(R"({"part": "ZT7410C", "config": )" + c.config + R"(, "trim_code": 0})", "chip.json: ");
    EXPECT_FALSE(load.state) << c.config;
    EXPECT_EQ(load.error, c.error) << c.config;
  }
  const SimStateLoad missing = ParseSimState(R"({"part": "ZT7410C"})", "chip.json: ");
  EXPECT_FALSE(missing.state);
  EXPECT_EQ(missing.error.rfind("chip.json: not a simulated kit state (", 0), 0u) << missing.error;
}

// Strict as a settings file: a key given twice, a zero byte or anything
// after the document is refused with its line; text from the file is shown
// with control characters escaped.
TEST(SimStateFile, RefusesWhatAFileCutJoinedOrEditedTwiceHolds) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"{\"part\": \"ZT7410C\",\n\"config\": 3,\n\"config\": 4,\n\"trim_code\": 0}",
       "chip.json: line 3: \"config\" is given twice"},
      {"{\"part\": \"ZT7410C\", \"config\": 3, \"trim_code\": 0}\n" + std::string(1, '\0') + "{\"config\": 9}",
       "chip.json: line 2: a zero byte; a state file is text only"},
      {"{\"part\": \"ZT7410C\", \"config\": 3, \"trim_code\": 0}\n{}",
       "chip.json: not a simulated kit state (parse error at line 2, column 1: syntax error while parsing value - "
       "unexpected '{'; expected end of input)"},
      {"{\"part\": \"ZT\\u001b[2J\", \"config\": 3, \"trim_code\": 0}", "chip.json: unknown part \"ZT\\x1B[2J\""},
  };
  for (const Case& c : cases) {
    const SimStateLoad load = ParseSimState(c.text, "chip.json: ");
    EXPECT_FALSE(load.state) << c.text;
    EXPECT_EQ(ShownText(load.error), c.error);
  }
}

}  // namespace
}  // namespace quillon::cli
