// The simulated kit's keys, one --sim-kit text at a time, and the bench the
// options make from them: numbered kits, named kits, the base kit and a
// kit kept from an earlier call.

#include "options/sim_kit_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/kit_options.h"

namespace quillon {
namespace {

struct TextCase {
  const char* text;
  const char* error;  // empty: accepted
  // Of the kit the text names, when accepted (two numbered kits are there).
  std::size_t kits = 2;
  bool internalCap = true;
  int config = 0;
  int trimCode = 127;
  int failWriteAt = 0;
  int failPinReadAt = 0;
  int stuckMask = 0;
  int stuckValue = 0;
  int flickerMask = 0;
  long long plugMicros = 0;
  long long unplugMicros = -1;  // -1: never pulled out
};

class SimKitTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(SimKitTexts, MakeOrRefuseTheKit) {
  const TextCase& c = GetParam();
  SimOptions options;
  options.kits = 2;
  SimKitText kit;
  const std::string error = ParseSimKitText(c.text, kit);
  EXPECT_EQ(error, c.error);
  if (!error.empty()) {
    EXPECT_EQ(kit, SimKitText{}) << "a refused text gives nothing";
    return;
  }
  options.named.push_back(kit);
  const SimBench bench = MakeSimBench(options);
  ASSERT_EQ(bench.kits.size(), c.kits);
  const SimKitOptions* named = nullptr;
  for (const SimKitOptions& k : bench.kits) {
    if (k.serial == kit.serial) named = &k;
  }
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->internalCap, c.internalCap);
  EXPECT_EQ(named->config, c.config);
  EXPECT_EQ(named->trim, c.trimCode);
  EXPECT_EQ(named->faults.writes.at, c.failWriteAt);
  EXPECT_EQ(named->faults.pinReads.at, c.failPinReadAt);
  EXPECT_EQ(named->configFaults.stuckMask, c.stuckMask);
  EXPECT_EQ(named->configFaults.stuckValue, c.stuckValue);
  EXPECT_EQ(named->configFaults.flickerMask, c.flickerMask);
  EXPECT_EQ(named->plugAtMicros, c.plugMicros);
  EXPECT_EQ(named->unplugAtMicros.value_or(-1), c.unplugMicros);
}

const char* const kTimeWords = " is not a time such as 2s, 1.5s or 500ms (up to 86400s)";
std::string Time(const char* key, const char* value) {
  return "kit 'A', key '" + std::string(key) + "': '" + value + "'" + kTimeWords;
}
const std::string kTimeErrors[] = {Time("plug", "2"), Time("plug", "2.0001s"), Time("plug", "1.5ms"),
                                   Time("unplug", "86401s"), Time("plug", "-1s"), Time("plug", ".5s")};

const char* const kStuckWords =
    " is not MASK:VALUE, MASK from 1 to 127 and VALUE from 0 to 127 (for example 0x08:0)";

std::string Stuck(const char* value) { return "kit 'A', key 'stuck': '" + std::string(value) + "'" + kStuckWords; }

// Kept alive for the table, which holds pointers.
const std::string kStuckErrors[] = {Stuck("4"), Stuck("0x80:0"), Stuck("0:0"), Stuck("1:0x80"), Stuck("1:")};

INSTANTIATE_TEST_SUITE_P(
    Table, SimKitTexts,
    ::testing::Values(
        TextCase{"LAB-A", "", 3},
        TextCase{"LAB-A,part=zt7410,config=0x05,trim=-12", "", 3, false, 5, 115},
        TextCase{"LAB-A,trim=127,config=127", "", 3, true, 127, 254},
        TextCase{"LAB-A,trim=-127", "", 3, true, 0, 0},
        TextCase{"LAB-A,trim=1,trim=-1", "", 3, true, 0, 126},  // the later wins
        TextCase{"QSIM0002,fail-write=40", "", 2, true, 0, 127, 40},
        TextCase{"QSIM0002,fail-write=1000000000", "", 2, true, 0, 127, 1000000000},
        TextCase{"QSIM0002,fail-pin-read=3", "", 2, true, 0, 127, 0, 3},
        TextCase{"QSIM0002,stuck=0x04:0", "", 2, true, 0, 127, 0, 0, 4, 0},
        TextCase{"QSIM0002,stuck=0x7F:0x0F", "", 2, true, 0, 127, 0, 0, 0x7F, 0x0F},
        TextCase{"QSIM0002,stuck=0x04:0x0F", "", 2, true, 0, 127, 0, 0, 4, 4},  // only bits of the mask
        TextCase{"QSIM0002,flicker=0x21", "", 2, true, 0, 127, 0, 0, 0, 0, 0x21},
        TextCase{"LAB-A,plug=2s,unplug=5s", "", 3, true, 0, 127, 0, 0, 0, 0, 0, 2'000'000, 5'000'000},
        TextCase{"LAB-A,plug=1.5s", "", 3, true, 0, 127, 0, 0, 0, 0, 0, 1'500'000},
        TextCase{"LAB-A,unplug=250ms", "", 3, true, 0, 127, 0, 0, 0, 0, 0, 0, 250'000},
        TextCase{"LAB-A,plug=86400s", "", 3, true, 0, 127, 0, 0, 0, 0, 0, 86'400'000'000},
        TextCase{"A,plug=2", kTimeErrors[0].c_str()},
        TextCase{"A,plug=2.0001s", kTimeErrors[1].c_str()},
        TextCase{"A,plug=1.5ms", kTimeErrors[2].c_str()},
        TextCase{"A,unplug=86401s", kTimeErrors[3].c_str()},
        TextCase{"A,plug=-1s", kTimeErrors[4].c_str()},
        TextCase{"A,plug=.5s", kTimeErrors[5].c_str()},
        TextCase{"A,plug=5s,unplug=2s",
                 "kit 'A': unplug=TIME comes after plug=TIME (a kit is plugged in before it is pulled out)"},
        TextCase{"", "a simulated kit needs a serial number first (up to 15 characters, no blanks, ',' or '='), "
                     "not ''"},
        TextCase{"part=ZT7410", "a simulated kit needs a serial number first (up to 15 characters, no blanks, "
                                "',' or '='), not 'part=ZT7410'"},
        TextCase{"SIXTEEN-CHARS-XX", "a simulated kit needs a serial number first (up to 15 characters, no "
                                     "blanks, ',' or '='), not 'SIXTEEN-CHARS-XX'"},
        TextCase{"A B", "a simulated kit needs a serial number first (up to 15 characters, no blanks, ',' or "
                        "'='), not 'A B'"},
        TextCase{"A,config=128", "kit 'A', key 'config': '128' is not a whole number from 0 to 127"},
        TextCase{"A,config=0x80", "kit 'A', key 'config': '0x80' is not a whole number from 0 to 127"},
        TextCase{"A,trim=200", "kit 'A', key 'trim': '200' is not a whole number from -127 to 127"},
        TextCase{"A,trim= 1", "kit 'A', key 'trim': ' 1' is not a whole number from -127 to 127"},
        TextCase{"A,part=ZT9", "kit 'A', key 'part': unknown chip part 'ZT9' (ZT7410 or ZT7410C)"},
        TextCase{"A,stuck=4", kStuckErrors[0].c_str()},
        TextCase{"A,stuck=0x80:0", kStuckErrors[1].c_str()},  // bit 7 is the part's
        TextCase{"A,stuck=0:0", kStuckErrors[2].c_str()},
        TextCase{"A,stuck=1:0x80", kStuckErrors[3].c_str()},
        TextCase{"A,stuck=1:", kStuckErrors[4].c_str()},
        TextCase{"A,flicker=0", "kit 'A', key 'flicker': '0' is not a whole number from 1 to 127"},
        TextCase{"A,flicker=0x80", "kit 'A', key 'flicker': '0x80' is not a whole number from 1 to 127"},
        TextCase{"A,fail-write=0", "kit 'A', key 'fail-write': '0' is not a whole number from 1 to 1000000000"},
        TextCase{"A,fail-pin-read=1000000001",
                 "kit 'A', key 'fail-pin-read': '1000000001' is not a whole number from 1 to 1000000000"},
        TextCase{"A,colour=red",
                 "kit 'A': unknown key 'colour' (part, config, trim, fail-write, fail-pin-read, stuck, flicker, plug or unplug)"},
        TextCase{"A,=5", "kit 'A': unknown key '' (part, config, trim, fail-write, fail-pin-read, stuck, flicker, plug or unplug)"},
        TextCase{"A,trim", "kit 'A': 'trim' is not key=value"},
        TextCase{"A,", "kit 'A': '' is not key=value"}));

std::vector<std::string> Serials(const SimBench& bench) {
  std::vector<std::string> serials;
  for (const SimKitOptions& kit : bench.kits) serials.push_back(kit.serial);
  return serials;
}

SimKitText Named(const char* text) {
  SimKitText kit;
  EXPECT_EQ(ParseSimKitText(text, kit), "") << text;
  return kit;
}

TEST(SimBenchOfOptions, IsOneKitWithoutKitOptions) {
  SimOptions options;
  ASSERT_EQ(ParseSimKey("part", "ZT7410", options.base), "");
  ASSERT_EQ(ParseSimKey("trim", "-3", options.base), "");
  options.latencyMicros = 1000;
  const SimBench bench = MakeSimBench(options);
  EXPECT_EQ(Serials(bench), (std::vector<std::string>{"QSIM0001"}));
  EXPECT_FALSE(bench.kits[0].internalCap);
  EXPECT_EQ(bench.kits[0].trim, 124);
  EXPECT_EQ(bench.latencyMicros, 1000);
}

TEST(SimBenchOfOptions, NumbersKitsFirstThenNamedOnesChangeOrJoinThem) {
  SimOptions options;
  ASSERT_EQ(ParseSimKey("config", "0x11", options.base), "");
  options.named = {Named("LAB-A,trim=5"), Named("QSIM0002,part=ZT7410"), Named("LAB-A,config=3")};
  options.kits = 3;
  const SimBench bench = MakeSimBench(options);
  EXPECT_EQ(Serials(bench), (std::vector<std::string>{"QSIM0001", "QSIM0002", "QSIM0003", "LAB-A"}));
  EXPECT_EQ(bench.kits[0].config, 0x11) << "every kit starts as the base kit";
  EXPECT_FALSE(bench.kits[1].internalCap);
  EXPECT_TRUE(bench.kits[2].internalCap);
  EXPECT_EQ(bench.kits[3].config, 3) << "a second text for a kit changes it further";
  EXPECT_EQ(bench.kits[3].trim, 132);
}

TEST(SimBenchOfOptions, StartsFromAKeptKitAndTheOptionsOverrideIt) {
  SimKitOptions kept;
  kept.internalCap = false;
  kept.config = 0x2A;
  kept.trim = 200;
  SimOptions options;
  EXPECT_EQ(MakeSimBench(options, kept).kits[0].config, 0x2A);
  ASSERT_EQ(ParseSimKey("trim", "0", options.base), "");
  ASSERT_EQ(ParseSimKey("fail-write", "9", options.base), "");
  const SimKitOptions kit = MakeSimBench(options, kept).kits[0];
  EXPECT_FALSE(kit.internalCap);
  EXPECT_EQ(kit.config, 0x2A);
  EXPECT_EQ(kit.trim, 127);
  EXPECT_EQ(kit.faults.writes.at, 9);
}

}  // namespace
}  // namespace quillon
