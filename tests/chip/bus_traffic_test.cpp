// The bus traffic of every user operation, call by call, held against a
// recorded copy (bus_traffic.golden): start-up, Read Device, Program Device,
// Trim Read and Trim Program, the pins and the close, on a healthy kit, on
// one whose bit-mode settings and pin reads fail now and then, and on one
// pulled out in the middle of a write frame. Any change to what reaches the
// kit, however small, shows here.
//
// QUILLON_WRITE_GOLDEN=1 writes the file anew from the code as it is.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chip/kit.h"
#include "link/forwarding_driver.h"
#include "sim/fault_driver.h"
#include "sim/sim_kit.h"

#ifndef QUILLON_BUS_TRAFFIC_GOLDEN
#error "QUILLON_BUS_TRAFFIC_GOLDEN names the recorded traffic"
#endif

namespace quillon::test {
namespace {

// A clock that notes every sleep in the log, in line with the bus calls.
class LoggingClock final : public Clock {
 public:
  explicit LoggingClock(std::vector<std::string>& log) : log_(log) {}
  std::int64_t NowMicros() const override { return inner_.NowMicros(); }
  void SleepMs(int milliseconds) override {
    log_.push_back("S" + std::to_string(milliseconds));
    inner_.SleepMs(milliseconds);
  }
  void AdvanceMicros(std::int64_t micros) { inner_.AdvanceMicros(micros); }

 private:
  std::vector<std::string>& log_;
  ManualClock inner_;
};

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x", value & 0xFF);
  return text;
}

// Wraps a driver and notes every entry-point call with what it carried and
// whether it failed: W<byte>, M<mask><mode>, G<lines>, P<mask>, O<index>.
class LoggingDriver final : public ForwardingDriver {
 public:
  LoggingDriver(Driver& inner, std::vector<std::string>& log) : ForwardingDriver(inner), log_(log) {}

  LoadOutcome Load() override {
    LoadOutcome outcome = ForwardingDriver::Load();
    EntryPoints& e = outcome.entries;
    e.FT_Write = [this, f = e.FT_Write](FT_HANDLE h, void* buffer, DWORD length, DWORD* written) {
      const FT_STATUS s = f(h, buffer, length, written);
      Note("W" + Hex(*static_cast<UCHAR*>(buffer)) + (length == 1 ? "" : "x" + std::to_string(length)), s);
      return s;
    };
    e.FT_SetBitMode = [this, f = e.FT_SetBitMode](FT_HANDLE h, UCHAR mask, UCHAR mode) {
      const FT_STATUS s = f(h, mask, mode);
      Note("M" + Hex(mask) + Hex(mode), s);
      return s;
    };
    e.FT_GetBitMode = [this, f = e.FT_GetBitMode](FT_HANDLE h, UCHAR* lines) {
      const FT_STATUS s = f(h, lines);
      Note("G" + (s == FT_OK ? Hex(*lines) : std::string()), s);
      return s;
    };
    e.FT_Purge = [this, f = e.FT_Purge](FT_HANDLE h, DWORD mask) {
      const FT_STATUS s = f(h, mask);
      Note("P" + std::to_string(mask), s);
      return s;
    };
    e.FT_Open = [this, f = e.FT_Open](int index, FT_HANDLE* handle) {
      const FT_STATUS s = f(index, handle);
      Note("O" + std::to_string(index), s);
      return s;
    };
    return outcome;
  }

 private:
  void Note(std::string call, FT_STATUS status) { log_.push_back(status == FT_OK ? call : call + "!"); }
  std::vector<std::string>& log_;
};

// One scenario's traffic, an operation to a section.
class Recorder {
 public:
  explicit Recorder(std::string name) { text_ << "# " << name << "\n"; }

  std::vector<std::string> log;

  void Section(const std::string& operation) {
    text_ << "## " << operation << "\n";
    for (std::size_t i = 0; i < log.size(); ++i) text_ << log[i] << ((i + 1) % 24 == 0 || i + 1 == log.size() ? "\n" : " ");
    log.clear();
  }
  std::string Text() const { return text_.str(); }

 private:
  std::ostringstream text_;
};

// The operations of a panel session, each one section.
std::string RunSession(const std::string& name, const SimKitOptions& options) {
  Recorder r(name);
  LoggingClock clock(r.log);
  SimKit sim(options, clock);
  FaultDriver faults(sim, options.faults);
  LoggingDriver logged(faults, r.log);
  Kit kit(logged, clock);
  TimerChip& chip = kit.Chip();

  kit.Open();
  r.Section("start-up");
  chip.ReadDevice();
  r.Section("read device, supply off");
  chip.SetPower(1);
  r.Section("power on");
  chip.ReadDevice();
  r.Section("read device");
  chip.ProgramDevice(0x2b);  // counter 1K, monostable, low trip levels
  r.Section("program device 0x2b");
  chip.TrimRead();
  r.Section("trim read");
  chip.TrimProgram(-12);
  r.Section("trim program -12");
  chip.SetResetB(0);
  r.Section("reset lo");
  chip.ReadDevice();
  r.Section("read device, reset lo");
  chip.SetResetB(1);
  r.Section("reset hi");
  chip.SetTrigB(0);
  r.Section("trig lo");
  chip.ProgramDevice(0x2e);  // counter 1M
  r.Section("program device 0x2e, trig lo");
  chip.SetTrigB(1);
  r.Section("trig hi");
  chip.NegPulse();
  r.Section("neg pulse");
  chip.SetPower(0);
  r.Section("power off");
  kit.Close();
  r.Section("close");

  return r.Text();
}

std::string AllScenarios() {
  std::string text;
  text += RunSession("a ZT7410C", {.internalCap = true, .config = 0x05, .trim = 140});

  SimKitOptions refusing{.internalCap = true, .config = 0x11};
  refusing.faults.seed = 7;
  refusing.faults.bitModes.probability = 0.02;
  refusing.faults.pinReads.probability = 0.03;
  text += RunSession("a ZT7410C refusing some bit-mode settings and pin reads", refusing);

  SimKitOptions plain{.internalCap = false, .config = 0x00};
  plain.faults.bitModes.at = 3;  // in the start-up sequence
  text += RunSession("a ZT7410, one bit-mode setting refused at start-up", plain);

  SimKitOptions pulled{.internalCap = true};
  pulled.faults.writes.at = 420;  // inside the first write frame
  text += RunSession("a ZT7410C pulled out while programming", pulled);
  return text;
}

TEST(BusTraffic, EveryOperationSendsWhatWasRecorded) {
  const std::string actual = AllScenarios();
  const std::string path = QUILLON_BUS_TRAFFIC_GOLDEN;
  if (const char* write = std::getenv("QUILLON_WRITE_GOLDEN"); write != nullptr && std::string(write) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream expected;
  expected << in.rdbuf();

  // Section by section, so a difference names the operation.
  std::istringstream a(actual), e(expected.str());
  std::string aLine, eLine, section;
  int line = 0;
  while (true) {
    const bool moreA = static_cast<bool>(std::getline(a, aLine));
    const bool moreE = static_cast<bool>(std::getline(e, eLine));
    ++line;
    if (!moreA && !moreE) break;
    if (moreE && eLine.rfind("#", 0) == 0) section = eLine;
    ASSERT_EQ(moreA, moreE) << "the traffic ends early or goes on, line " << line << " (" << section << ")";
    ASSERT_EQ(aLine, eLine) << "line " << line << " (" << section << ")";
  }
}

}  // namespace
}  // namespace quillon::test
