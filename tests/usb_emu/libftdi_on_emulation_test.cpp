// Quillon's libftdi driver and the real libftdi1 on an emulated FT245BM:
// every operation gives the same bus trace and the same results as on the
// simulated kit, and the failures reach the user through libusb's real
// error path.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "chip/config_decode.h"
#include "chip/trim_text.h"
#include "link/libftdi_driver.h"
#include "sim/sim_kit.h"
#include "tests/trace/trace_steps.h"
#include "tests/trace/vcd_reader.h"
#include "tests/usb_emu/emu_bus.h"
#include "tests/usb_emu/kit_chain.h"

namespace quillon::test {
namespace {

// What a run leaves behind: the bus as traced (times left out: the
// emulation runs on real time) and what the operations returned.
struct Observed {
  std::string steps;
  std::string results;
  int config = -1;
  int trim = -1;
};

std::string Render(const std::vector<TraceStep>& steps) {
  std::ostringstream out;
  for (const TraceStep& s : steps) {
    out << s.call << (s.failed ? " failed" : "") << " bus " << s.bus << " dir " << s.dir << " " << s.supply
        << s.trig_b << s.reset_b << s.enable << s.sense << s.pacing << "\n";
  }
  return out.str();
}

// An outcome in a line: its result, the refused calls and the messages
// with their counts.
template <typename Value>
std::string Told(const Outcome<Value>& outcome) {
  std::string text = std::to_string(static_cast<int>(outcome.result)) + " refused " +
                     std::to_string(outcome.refusedCalls);
  for (const Notice& n : outcome.notices) text += " message \"" + n.message.text + "\" x" + std::to_string(n.count);
  return text + " ";
}

std::string ReadoutText(const std::optional<RegisterRead>& read) {
  if (!read) return "[no read] ";
  const ConfigReadout r = FormatConfig(ConfigRegister::Decode(read->byte));
  return "[" + r.PartTypeText + "|" + r.CounterText + "|" + r.OpModeText + "|" + r.PowerModeText + "|" +
         r.TripLevelText + "] ";
}

std::string TrimText(const std::optional<RegisterRead>& read) {
  return read ? FormatTrim(read->byte - 127) : std::string("(none)");
}

using Operation = std::function<std::string(KitChain&)>;

// Opens, starts the link, runs the operation and shuts the link down, with
// the bus traced; a failed write ends the link, and the run says so.
Observed Run(Driver& driver, Clock& clock, const Operation& operation) {
  const std::string path = TempTracePath(std::string("-") + std::string(driver.Name()));
  Observed outcome;
  {
    KitChain chain(driver, clock, path);
    EXPECT_EQ(chain.traceError, "");
    const FT_STATUS opened = chain.Open();
    outcome.results = "open " + std::to_string(opened) + "; ";
    chain.Start();
    if (!chain.pins.LinkFailed()) outcome.results += operation(chain);
    chain.Shutdown();
    if (chain.pins.Failure()) outcome.results += "link failed \"" + chain.pins.Failure()->message + "\"; ";
    for (const Notice& n : chain.notices) {
      outcome.results += "message \"" + n.message.text + "\" x" + std::to_string(n.count) + "; ";
    }
  }
  outcome.steps = Render(StepsOf(ParseVcd(ReadWholeFile(path))));
  std::remove(path.c_str());
  return outcome;
}

Observed RunOnSimKit(const Operation& operation, const FaultPlan& faults = {}) {
  ManualClock clock;
  SimKitOptions options;
  options.faults = faults;
  SimKit kit(options, clock);
  Observed outcome = Run(kit, clock, operation);
  outcome.config = kit.Config();
  outcome.trim = kit.Trim();
  return outcome;
}

Observed RunOnEmulation(const Operation& operation, const std::map<std::string, std::string>& settings = {}) {
  EmuBus::Plug(settings);
  SteadyClock clock;
  Observed outcome;
  {
    std::unique_ptr<Driver> driver = MakeLibftdiDriver();
    outcome = Run(*driver, clock, operation);
  }
  unsigned char config = 0, trim = 0;
  if (EmuBus::Registers("", config, trim)) {
    outcome.config = config;
    outcome.trim = trim;
  }
  return outcome;
}

struct EmulationTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(EmuBus::Loaded()) << "libusb-1.0.so.0 is the system's: run with the emulation's folder "
                                     "first in LD_LIBRARY_PATH";
  }
  void TearDown() override { EmuBus::Plug(); }
};

// ---- the same bus and results as on the simulated kit

struct SessionCase {
  const char* name;
  Operation operation;
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

const SessionCase kSessions[] = {
    {"StartUp", [](KitChain&) { return std::string(); }},
    {"ReadDevice",
     [](KitChain& k) {
       const auto read = k.chip.ReadDevice();
       return Told(read) + ReadoutText(read.value) + "reads " + std::to_string(read.value ? read.value->reads : -1);
     }},
    {"ProgramDevice",
     [](KitChain& k) {
       // Counter 10K, monostable, low trip levels.
       const auto program = k.chip.ProgramDevice(0x2C);
       return Told(program) + ReadoutText(program.value.readBack);
     }},
    {"TrimProgram",
     [](KitChain& k) {
       const auto trim = k.chip.TrimProgram(-42);
       const auto read = k.chip.TrimRead();
       return Told(trim) + "shown '" + TrimText(trim.value.readBack) + "' read '" + TrimText(read.value) + "' " +
              Told(read);
     }},
    {"Pins",
     [](KitChain& k) {
       std::string told = Told(k.chip.SetResetB(0));
       told += Told(k.chip.SetResetB(1));
       told += Told(k.chip.SetTrigB(0));
       told += Told(k.chip.SetTrigB(1));
       told += Told(k.chip.NegPulse());
       // The enable line and a sample by hand; the next operation reports them.
       k.pins.SetEnable(0);
       k.pins.ReadSense();
       const int sense = k.pins.Levels().SenseLevel;
       k.pins.SetEnable(1);
       told += Told(k.chip.SetPower(0));
       return told + "sense " + std::to_string(sense);
     }},
};

class SameAsSimulatedKit : public EmulationTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(SameAsSimulatedKit, BusTraceAndResults) {
  const Observed sim = RunOnSimKit(GetParam().operation);
  const Observed usb = RunOnEmulation(GetParam().operation);
  EXPECT_EQ(usb.results, sim.results);
  EXPECT_EQ(usb.config, sim.config);
  EXPECT_EQ(usb.trim, sim.trim);
  EXPECT_EQ(usb.steps, sim.steps);
  EXPECT_NE(sim.steps, "");
  EXPECT_EQ(sim.results.find("message"), std::string::npos) << sim.results;
}

INSTANTIATE_TEST_SUITE_P(Operations, SameAsSimulatedKit, ::testing::ValuesIn(kSessions),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- unplugged in the middle of Program Device

// Program Device's writes on the simulated kit: the ones made before it and
// the ones it makes.
std::pair<int, int> ProgramDeviceWrites() {
  ManualClock clock;
  SimKit kit(SimKitOptions{}, clock);
  int before = 0;
  Run(kit, clock, [&](KitChain& k) {
    before = kit.Counts().writes;
    k.chip.ProgramDevice(0x04);
    return std::string();
  });
  return {before, kit.Counts().writes};
}

TEST_F(EmulationTest, UnpluggedMidFrameEndsLikeTheSimulatedKitWithTheRegisterOldOrNew) {
  const Operation program = [](KitChain& k) {
    const auto outcome = k.chip.ProgramDevice(0x04);
    return Told(outcome) + ReadoutText(outcome.value.readBack);
  };
  const auto [before, after] = ProgramDeviceWrites();
  ASSERT_LT(before + 8, after);
  const int oldValue = RunOnSimKit([](KitChain&) { return std::string(); }).config;
  const int newValue = RunOnSimKit(program).config;
  ASSERT_NE(oldValue, newValue);
  int sawOld = 0, sawNew = 0;
  // The first write of the operation, points through its frames, its last.
  for (int n : {before, before + (after - before) / 4, before + (after - before) / 2,
                before + 3 * (after - before) / 4, after - 1}) {
    SCOPED_TRACE("unplugged after " + std::to_string(n) + " writes");
    FaultPlan faults;
    faults.writes.at = n + 1;
    const Observed sim = RunOnSimKit(program, faults);
    const Observed usb = RunOnEmulation(program, {{"FAIL_AFTER_WRITES", std::to_string(n)}});
    EXPECT_TRUE(EmuBus::Unplugged());
    EXPECT_NE(usb.results.find("link failed \"Error writing data to target.\"; "), std::string::npos)
        << usb.results;
    EXPECT_EQ(usb.results, sim.results);
    EXPECT_EQ(usb.steps, sim.steps);
    EXPECT_EQ(usb.config, sim.config);
    EXPECT_TRUE(usb.config == oldValue || usb.config == newValue) << usb.config;
    sawOld += usb.config == oldValue;
    sawNew += usb.config == newValue;
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

// ---- open failures through libusb's own error codes

struct OpenFailureCase {
  const char* name;
  std::map<std::string, std::string> settings;
  std::vector<std::string> detailParts;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out) { *out << c.name; }

class OpenFailure : public EmulationTest, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailure, TheDetailSaysWhyAndWhatToDo) {
  EmuBus::Plug(GetParam().settings);
  std::unique_ptr<Driver> driver = MakeLibftdiDriver();
  SteadyClock clock;
  KitChain chain(*driver, clock, TempTracePath());
  const FT_STATUS status = chain.Open();
  EXPECT_NE(status, FT_OK);
  const std::string detail = chain.OpenFailureDetail(status);
  for (const std::string& part : GetParam().detailParts) {
    EXPECT_NE(detail.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << detail;
  }
  std::remove(TempTracePath().c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Libusb, OpenFailure,
    ::testing::Values(
        OpenFailureCase{"PermissionDenied",
                        {{"OPEN_ERROR", "ACCESS"}},
                        {"The kit is attached, but this user may not use it (permission denied).",
                         "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"0403\", ATTR{idProduct}==\"6001\", TAG+=\"uaccess\"",
                         "libftdi: usb_open() failed (libusb: LIBUSB_ERROR_ACCESS) (error -4)"}},
        OpenFailureCase{"KernelDriverCannotBeDetached",
                        {{"OPEN_ERROR", "BUSY"}},
                        {"The kit is attached, but another driver holds it", "  sudo rmmod ftdi_sio\n",
                         "libftdi: unable to claim usb device. Make sure the default FTDI driver is not in use "
                         "(libusb: a kernel driver is bound to the interface) (error -5)"}},
        OpenFailureCase{"NoKit",
                        {{"KITS", ""}},
                        {"No kit was found: no USB device with the id 0403:6001 is attached.",
                         "libftdi: device not found (error -3)"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon::test
