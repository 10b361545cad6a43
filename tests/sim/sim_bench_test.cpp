// Several simulated kits on one bench: listing, opening by index and by
// serial number, and kits that share nothing. (The options that make a
// bench are tested in tests/options.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/kit.h"
#include "sim/sim_kit.h"
#include "tests/support/recording_reporter.h"

namespace quillon::test {
namespace {

// Kits QSIM0001 to QSIM000N of default options.
SimBench NumberedKits(int count) {
  SimBench bench;
  for (int i = 1; i <= count; ++i) {
    SimKitOptions kit;
    kit.serial = "QSIM000" + std::to_string(i);
    bench.kits.push_back(kit);
  }
  return bench;
}

// The second kit holds a ZT7410 set to 0x15.
SimBench ThreeKits() {
  SimBench bench = NumberedKits(3);
  bench.kits[1].internalCap = false;
  bench.kits[1].config = 0x15;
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
  SimBench bench = NumberedKits(2);
  bench.kits[1].faults.writes.at = 20;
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
  SimBench bench = NumberedKits(2);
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
