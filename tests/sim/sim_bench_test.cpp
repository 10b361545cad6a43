// Several simulated kits on one bench: listing, opening by index and by
// serial number, and kits that share nothing. (The options that make a
// bench are tested in tests/options.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/kit.h"
#include "chip/config_decode.h"
#include "link/printable_text.h"
#include "sim/sim_kit.h"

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

// Kits plugged in and pulled out at set times: the list and an index count
// the kits there now, a kit is known by its USB path wherever it is listed,
// and one pulled out while open fails every call.
TEST(SimBench, KitsComeAndGoAtTheirTimes) {
  SimBench bench = NumberedKits(3);
  bench.kits[1].plugAtMicros = 2'000'000;
  bench.kits[2].unplugAtMicros = 5'000'000;
  std::int64_t now = 0;
  bench.sinceStartMicros = [&now] { return now; };
  ManualClock clock;
  SimKit sim(bench, clock);
  const auto listed = [&] {
    std::string text;
    for (const KitEntry& kit : sim.ListKits().kits) {
      text += (text.empty() ? "" : " ") + std::to_string(kit.index) + ":" + kit.serial + "@" + kit.usbPath;
    }
    return text;
  };
  EXPECT_EQ(listed(), "0:QSIM0001@1-1 1:QSIM0003@1-3");
  now = 2'000'000;
  EXPECT_EQ(listed(), "0:QSIM0001@1-1 1:QSIM0002@1-2 2:QSIM0003@1-3");
  now = 5'000'000;
  EXPECT_EQ(listed(), "0:QSIM0001@1-1 1:QSIM0002@1-2");

  // QSIM0003 is opened by its index while there, and pulled out.
  now = 4'000'000;
  Kit kit(sim, clock);
  ASSERT_TRUE(kit.Bind().Succeeded());
  ASSERT_TRUE(kit.OpenDevice(KitSelector::WithIndex(2)).Succeeded());
  EXPECT_EQ(sim.Serial(), "QSIM0003");
  ASSERT_TRUE(kit.StartLink().Succeeded());
  now = 5'000'000;
  EXPECT_EQ(kit.Chip().SetPower(1).result, Result::LinkFailed);
  kit.Close();
  EXPECT_EQ(kit.OpenDevice(KitSelector::WithSerial("QSIM0003")).result, Result::NotOpened);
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
  KitSelector serialOverIndex = KitSelector::WithSerial("QSIM0002");
  serialOverIndex.index = 2;
  for (const KitSelector& selector : {KitSelector::WithIndex(1), KitSelector::WithSerial("QSIM0002"), serialOverIndex}) {
    const Chosen chosen = OpenAndRead(selector);
    ASSERT_TRUE(chosen.open.Succeeded()) << chosen.detail;
    EXPECT_EQ(chosen.serial, "QSIM0002");
    EXPECT_EQ(chosen.readout.HasInternalCap, 0) << "the second kit's own chip";
  }
  EXPECT_EQ(OpenAndRead({}).serial, "QSIM0001") << "without a choice: the first kit";
}

TEST(SimBench, AnUnknownSerialOrIndexNamesTheKitsThere) {
  const Chosen bySerial = OpenAndRead(KitSelector::WithSerial("NOPE"));
  EXPECT_EQ(bySerial.open.result, Result::NotOpened);
  EXPECT_EQ(bySerial.open.value, FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(ShownText(bySerial.detail),
            "No kit with the serial number NOPE is attached.\n"
            "The kits attached: QSIM0001, QSIM0002, QSIM0003 (index 0 to 2).");
  const Chosen byIndex = OpenAndRead(KitSelector::WithIndex(3));
  EXPECT_EQ(ShownText(byIndex.detail),
            "There is no kit with the index 3.\n"
            "The kits attached: QSIM0001, QSIM0002, QSIM0003 (index 0 to 2).");
  EXPECT_EQ(bySerial.open.notices.Texts(), std::vector<std::string>{"Error: Could not open a device"})
      << "the open failure alone, nothing from the binding";
}

TEST(SimBench, AKitsFaultsStayWithThatKit) {
  SimBench bench = NumberedKits(2);
  bench.kits[1].faults.writes.at = 20;
  for (const char* serial : {"QSIM0001", "QSIM0002"}) {
    ManualClock clock;
    SimKit sim(bench, clock);
    Kit kit(sim, clock);
    ASSERT_TRUE(kit.Open(KitSelector::WithSerial(serial)).Succeeded());
    kit.Chip().SetPower(1);
    kit.Chip().ReadDevice();
    EXPECT_EQ(kit.LinkFailed(), std::string(serial) == "QSIM0002") << serial;
  }
}

TEST(SimBench, AKitThatWillNotOpenSaysSoItself) {
  SimBench bench = NumberedKits(2);
  bench.kits[1].faults.failOpen = true;
  ManualClock clock;
  SimKit sim(bench, clock);
  Kit kit(sim, clock);
  const Outcome<> open = kit.Open(KitSelector::WithSerial("QSIM0002"));
  EXPECT_EQ(open.result, Result::NotOpened);
  ASSERT_FALSE(open.notices.Empty());
  const std::string detail = open.notices.List()[0].message.detail;
  EXPECT_NE(detail.find("FT_OpenEx"), std::string::npos) << detail;
  EXPECT_TRUE(Kit(sim, clock).Open(KitSelector::WithSerial("QSIM0001")).Succeeded()) << "the other kit opens";
}

TEST(SimBench, TwoDriversFromOneBenchShareNothing) {
  ManualClock clock;
  const SimBench bench = ThreeKits();
  SimKit first(bench, clock);
  SimKit second(bench, clock);
  Kit kit(first, clock);
  ASSERT_TRUE(kit.Open(KitSelector::WithSerial("QSIM0003")).Succeeded());
  kit.Chip().SetPower(1);
  ASSERT_EQ(kit.Chip().ProgramDevice(0x2A).result, Result::Done);
  kit.Close();
  EXPECT_EQ(first.ChipOf(2).Register(Zt7410Chip::kConfigAddress) & 0x7F, 0x2A);
  EXPECT_EQ(second.ChipOf(2).Register(Zt7410Chip::kConfigAddress) & 0x7F, 0x00);
}

}  // namespace
}  // namespace quillon::test
