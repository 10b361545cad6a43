// Several simulated kits on one bench: the command-line texts that make
// them, listing, opening by index and by serial number, and kits that share
// nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/kit.h"
#include "options/sim_bench_text.h"
#include "sim/sim_kit.h"
#include "tests/support/recording_reporter.h"

namespace quillon::test {
namespace {

struct TextCase {
  const char* text;
  const char* error;  // empty: accepted
  int config = 0;     // of the kit the text names, when accepted
  int trim = 127;
  int failWriteAt = 0;
  int stuckMask = 0;
  int stuckValue = 0;
  ChipPart part = ChipPart::ZT7410C;
};

class SimKitTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(SimKitTexts, MakeOrRefuseTheKit) {
  const TextCase& c = GetParam();
  SimBench bench;
  AddNumberedSimKits(bench, 2, {});
  const std::string error = ApplySimKitText(c.text, bench, {});
  EXPECT_EQ(error, c.error);
  if (!error.empty()) {
    EXPECT_EQ(bench.kits.size(), 2u) << "a refused text adds nothing";
    return;
  }
  const SimKitOptions& kit = bench.kits.back().serial == "QSIM0002" ? bench.kits[1] : bench.kits.back();
  EXPECT_EQ(kit.internalCap, c.part == ChipPart::ZT7410C);
  EXPECT_EQ(kit.config, c.config);
  EXPECT_EQ(kit.trim, c.trim);
  EXPECT_EQ(kit.faults.writes.at, c.failWriteAt);
  EXPECT_EQ(kit.configFaults.stuckMask, c.stuckMask);
  EXPECT_EQ(kit.configFaults.stuckValue, c.stuckValue);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimKitTexts,
    ::testing::Values(
        TextCase{"LAB-A", ""},
        TextCase{"LAB-A,part=zt7410,config=0x05,trim=-12", "", 5, 115, 0, 0, 0, ChipPart::ZT7410},
        TextCase{"QSIM0002,fail-write=40", "", 0, 127, 40},
        TextCase{"QSIM0002,stuck=0x04:0", "", 0, 127, 0, 4, 0},
        TextCase{"", "a simulated kit needs a serial number first (up to 15 characters, no blanks, ',' or '='), "
                     "not ''"},
        TextCase{"part=ZT7410", "a simulated kit needs a serial number first (up to 15 characters, no blanks, "
                                "',' or '='), not 'part=ZT7410'"},
        TextCase{"A,config=128", "A: config must be a number from 0 to 127, not '128'"},
        TextCase{"A,trim=200", "A: trim must be from -127 to 127, not '200'"},
        TextCase{"A,part=ZT9", "A: part must be ZT7410 or ZT7410C, not 'ZT9'"},
        TextCase{"A,stuck=4", "A: stuck must be MASK:VALUE, not '4'"},
        TextCase{"A,fail-write=0", "A: fail-write must be a write number from 1, not '0'"},
        TextCase{"A,colour=red", "A: unknown key 'colour' (part, config, trim, fail-write, stuck or flicker)"},
        TextCase{"A,trim", "'trim' must be key=value"}));

TEST(SimBench, NumberedKitsFollowTheOnesThere) {
  SimBench bench;
  ASSERT_EQ(ApplySimKitText("LAB-A", bench, {}), "");
  AddNumberedSimKits(bench, 3, {});
  std::vector<std::string> serials;
  for (const SimKitOptions& kit : bench.kits) serials.push_back(kit.serial);
  EXPECT_EQ(serials, (std::vector<std::string>{"LAB-A", "QSIM0002", "QSIM0003"}));
}

SimBench ThreeKits() {
  SimBench bench;
  AddNumberedSimKits(bench, 3, {});
  EXPECT_EQ(ApplySimKitText("QSIM0002,part=ZT7410,config=0x15", bench, {}), "");
  return bench;
}

TEST(SimBench, ListsEveryKitInIndexOrder) {
  ManualClock clock;
  SimKit sim(ThreeKits(), clock);
  const KitList list = sim.ListKits();
  ASSERT_TRUE(list.available);
  ASSERT_EQ(list.kits.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.kits[i].index, i);
    EXPECT_EQ(list.kits[i].serial, "QSIM000" + std::to_string(i + 1));
    EXPECT_EQ(list.kits[i].description, "DLP-USB245M (simulated)");
    EXPECT_EQ(list.kits[i].driver, "sim");
    EXPECT_TRUE(list.kits[i].reachable);
  }
  EXPECT_EQ(list.Serials(), "QSIM0001, QSIM0002, QSIM0003");
}

struct Chosen {
  KitOpen open;
  std::string serial;
  ConfigReadout readout;
  std::vector<std::string> messages;
};

Chosen OpenAndRead(const KitSelector& selector) {
  ManualClock clock;
  SimKit sim(ThreeKits(), clock);
  RecordingReporter messages;
  Kit kit(sim, messages, clock);
  Chosen chosen;
  chosen.open = kit.Open(selector);
  if (chosen.open.Ok()) {
    kit.Pins().SetPower(1);
    kit.Chip().ReadDevice(chosen.readout);
    chosen.serial = sim.Serial();
  }
  kit.Close();
  chosen.messages = messages.messages;
  return chosen;
}

TEST(SimBench, OpensTheKitNamedBySerialOrIndex) {
  for (const KitSelector& selector : {KitSelector{1, ""}, KitSelector{0, "QSIM0002"}, KitSelector{2, "QSIM0002"}}) {
    const Chosen chosen = OpenAndRead(selector);
    ASSERT_TRUE(chosen.open.Ok()) << chosen.open.detail;
    EXPECT_EQ(chosen.serial, "QSIM0002");
    EXPECT_EQ(chosen.readout.HasInternalCap, 0) << "the second kit's own chip";
  }
  EXPECT_EQ(OpenAndRead({}).serial, "QSIM0001") << "without a choice: the first kit";
}

TEST(SimBench, AnUnknownSerialOrIndexNamesTheKitsThere) {
  const Chosen bySerial = OpenAndRead({0, "NOPE"});
  EXPECT_EQ(bySerial.open.stage, KitOpen::Stage::NotOpened);
  EXPECT_EQ(bySerial.open.status, FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(bySerial.open.detail,
            "No kit with the serial number NOPE is attached.\n"
            "The kits attached: QSIM0001, QSIM0002, QSIM0003 (index 0 to 2).");
  const Chosen byIndex = OpenAndRead({3, ""});
  EXPECT_EQ(byIndex.open.detail,
            "There is no kit with the index 3.\n"
            "The kits attached: QSIM0001, QSIM0002, QSIM0003 (index 0 to 2).");
  EXPECT_TRUE(bySerial.messages.empty()) << "the front end shows the failure, not the binding";
}

TEST(SimBench, AKitsFaultsStayWithThatKit) {
  SimBench bench;
  AddNumberedSimKits(bench, 2, {});
  ASSERT_EQ(ApplySimKitText("QSIM0002,fail-write=20", bench, {}), "");
  for (const char* serial : {"QSIM0001", "QSIM0002"}) {
    ManualClock clock;
    SimKit sim(bench, clock);
    RecordingReporter messages;
    Kit kit(sim, messages, clock);
    ASSERT_TRUE(kit.Open({0, serial}).Ok());
    kit.Pins().SetPower(1);
    ConfigReadout readout;
    kit.Chip().ReadDevice(readout);
    EXPECT_EQ(kit.LinkFailed(), std::string(serial) == "QSIM0002") << serial;
  }
}

TEST(SimBench, AKitThatWillNotOpenSaysSoItself) {
  SimBench bench;
  AddNumberedSimKits(bench, 2, {});
  bench.kits[1].faults.failOpen = true;
  ManualClock clock;
  SimKit sim(bench, clock);
  RecordingReporter messages;
  Kit kit(sim, messages, clock);
  const KitOpen open = kit.Open({0, "QSIM0002"});
  EXPECT_EQ(open.stage, KitOpen::Stage::NotOpened);
  EXPECT_NE(open.detail.find("FT_OpenEx"), std::string::npos) << open.detail;
  EXPECT_TRUE(Kit(sim, messages, clock).Open({0, "QSIM0001"}).Ok()) << "the other kit opens";
}

TEST(SimBench, TwoDriversFromOneBenchShareNothing) {
  ManualClock clock;
  const SimBench bench = ThreeKits();
  SimKit first(bench, clock);
  SimKit second(bench, clock);
  RecordingReporter messages;
  Kit kit(first, messages, clock);
  ASSERT_TRUE(kit.Open({0, "QSIM0003"}).Ok());
  kit.Pins().SetPower(1);
  kit.Chip().ConfigByte = 0x2A;
  ConfigReadout readout;
  ASSERT_EQ(kit.Chip().ProgramDevice(readout), ChipResult::Done);
  kit.Close();
  EXPECT_EQ(first.ChipOf(2).Register(Zt7410Chip::kConfigAddress) & 0x7F, 0x2A);
  EXPECT_EQ(second.ChipOf(2).Register(Zt7410Chip::kConfigAddress) & 0x7F, 0x00);
}

}  // namespace
}  // namespace quillon::test
