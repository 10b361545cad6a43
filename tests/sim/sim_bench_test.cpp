// Several simulated kits on one bench: the command-line texts that make
// them, listing, opening by index and by serial number, and kits that share
// nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/kit.h"
#include "options/sim_bench_text.h"
#include "chip/config_decode.h"
#include "sim/sim_kit.h"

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
  Outcome<FT_STATUS> open;
  std::string serial;
  ConfigReadout readout;
  std::string detail;  // of the open failure
};

Chosen OpenAndRead(const KitSelector& selector) {
  ManualClock clock;
  SimKit sim(ThreeKits(), clock);
  Kit kit(sim, clock);
  Chosen chosen;
  EXPECT_TRUE(kit.Bind().Succeeded());
  chosen.open = kit.OpenDevice(selector);
  if (chosen.open.Succeeded() && kit.StartLink().Succeeded()) {
    kit.Chip().SetPower(1);
    const auto read = kit.Chip().ReadDevice();
    if (read.value) chosen.readout = FormatConfig(ConfigRegister::Decode(read.value->byte));
    chosen.serial = sim.Serial();
  }
  kit.Close();
  if (!chosen.open.notices.Empty()) chosen.detail = chosen.open.notices.List()[0].message.detail;
  return chosen;
}

TEST(SimBench, OpensTheKitNamedBySerialOrIndex) {
  for (const KitSelector& selector : {KitSelector{1, ""}, KitSelector{0, "QSIM0002"}, KitSelector{2, "QSIM0002"}}) {
    const Chosen chosen = OpenAndRead(selector);
    ASSERT_TRUE(chosen.open.Succeeded()) << chosen.detail;
    EXPECT_EQ(chosen.serial, "QSIM0002");
    EXPECT_EQ(chosen.readout.HasInternalCap, 0) << "the second kit's own chip";
  }
  EXPECT_EQ(OpenAndRead({}).serial, "QSIM0001") << "without a choice: the first kit";
}

TEST(SimBench, AnUnknownSerialOrIndexNamesTheKitsThere) {
  const Chosen bySerial = OpenAndRead({0, "NOPE"});
  EXPECT_EQ(bySerial.open.result, Result::NotOpened);
  EXPECT_EQ(bySerial.open.value, FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(bySerial.detail,
            "No kit with the serial number NOPE is attached.\n"
            "The kits attached: QSIM0001, QSIM0002, QSIM0003 (index 0 to 2).");
  const Chosen byIndex = OpenAndRead({3, ""});
  EXPECT_EQ(byIndex.detail,
            "There is no kit with the index 3.\n"
            "The kits attached: QSIM0001, QSIM0002, QSIM0003 (index 0 to 2).");
  EXPECT_EQ(bySerial.open.notices.Texts(), std::vector<std::string>{"Error: Could not open a device"})
      << "the open failure alone, nothing from the binding";
}

TEST(SimBench, AKitsFaultsStayWithThatKit) {
  SimBench bench;
  AddNumberedSimKits(bench, 2, {});
  ASSERT_EQ(ApplySimKitText("QSIM0002,fail-write=20", bench, {}), "");
  for (const char* serial : {"QSIM0001", "QSIM0002"}) {
    ManualClock clock;
    SimKit sim(bench, clock);
    Kit kit(sim, clock);
    ASSERT_TRUE(kit.Open({0, serial}).Succeeded());
    kit.Chip().SetPower(1);
    kit.Chip().ReadDevice();
    EXPECT_EQ(kit.LinkFailed(), std::string(serial) == "QSIM0002") << serial;
  }
}

TEST(SimBench, AKitThatWillNotOpenSaysSoItself) {
  SimBench bench;
  AddNumberedSimKits(bench, 2, {});
  bench.kits[1].faults.failOpen = true;
  ManualClock clock;
  SimKit sim(bench, clock);
  Kit kit(sim, clock);
  const Outcome<> open = kit.Open({0, "QSIM0002"});
  EXPECT_EQ(open.result, Result::NotOpened);
  ASSERT_FALSE(open.notices.Empty());
  const std::string detail = open.notices.List()[0].message.detail;
  EXPECT_NE(detail.find("FT_OpenEx"), std::string::npos) << detail;
  EXPECT_TRUE(Kit(sim, clock).Open({0, "QSIM0001"}).Succeeded()) << "the other kit opens";
}

TEST(SimBench, TwoDriversFromOneBenchShareNothing) {
  ManualClock clock;
  const SimBench bench = ThreeKits();
  SimKit first(bench, clock);
  SimKit second(bench, clock);
  Kit kit(first, clock);
  ASSERT_TRUE(kit.Open({0, "QSIM0003"}).Succeeded());
  kit.Chip().SetPower(1);
  ASSERT_EQ(kit.Chip().ProgramDevice(0x2A).result, Result::Done);
  kit.Close();
  EXPECT_EQ(first.ChipOf(2).Register(Zt7410Chip::kConfigAddress) & 0x7F, 0x2A);
  EXPECT_EQ(second.ChipOf(2).Register(Zt7410Chip::kConfigAddress) & 0x7F, 0x00);
}

}  // namespace
}  // namespace quillon::test
